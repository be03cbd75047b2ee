#pragma once
// A recording interface for jobs that are interrupted or changed while they run: its cancel
// request turns true once a given number of progress reports within a file has been made (the
// jobs make one after every chunk of a body they encipher or decipher), and hooks run at every
// progress report and at every cancel check (the folder walk asks once per entry).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/container/JobProgress.h"
#include "tests/support/RecordingUserInterface.h"

namespace sorvane::test {

class ScriptedJobUserInterface : public RecordingUserInterface {
 public:
  size_t cancelAtChunk = 0;  // 0: never
  size_t chunkReports = 0;   // progress reports made within a file so far
  std::function<void(const std::string& status)> onProgress;
  std::function<void()> onCancelCheck;

  void Progress(uint64_t done, uint64_t total, const std::string& status) override {
    RecordingUserInterface::Progress(done, total, status);
    const uint64_t steps = CJobProgress::kStepsPerFile;
    if (total != 0 && total % steps == 0 && done % steps != 0) ++chunkReports;
    if (onProgress) onProgress(status);
  }
  bool CancelRequested() override {
    if (onCancelCheck) onCancelCheck();
    return cancel || (cancelAtChunk != 0 && chunkReports >= cancelAtChunk);
  }
};

}  // namespace sorvane::test
