#pragma once
// CJobProgress: the progress of a job over several files, reported in thousandths of a file so
// that the bar also moves while one long file is processed.

#include <cstdint>
#include <string>

#include "core/common/UserInterface.h"

namespace sorvane {

class CJobProgress {
 public:
  static constexpr uint64_t kStepsPerFile = 1000;

  explicit CJobProgress(IUserInterface& ui) : ui_(ui) {}

  void SetFileCount(uint64_t files) { files_ = files; }

  // files done so far (the file with this index is next), with the status text to show.
  void At(uint64_t filesDone, const std::string& status);
  // Bytes done of the current file of the given size; reported when the shown step changes.
  void Within(uint64_t done, uint64_t size);
  // Whether the user asked to stop the job (the cancel button beside the progress).
  bool CancelRequested() const { return ui_.CancelRequested(); }

 private:
  IUserInterface& ui_;
  uint64_t files_ = 0;
  uint64_t filesDone_ = 0;
  uint64_t lastStep_ = 0;
  std::string status_;
};

}  // namespace sorvane
