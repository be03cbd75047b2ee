#pragma once
// CJobProgress: the progress of a job over several files, reported in thousandths of a file so
// that the bar also moves while one long file is processed. A job that puts its outputs in place
// in batches counts a file as done only once it is in place, so the count it gives may lag behind
// the file being worked on; the bar never goes back and never shows a whole file more than
// the count given.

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
  // Files done so far, with the status text shown last.
  void Advance(uint64_t filesDone);
  // Bytes done of the current file of the given size; reported when the shown step grows.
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
