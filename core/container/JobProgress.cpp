/*
 * Turns files done and bytes done into thousandths of a file for the user interface. At and Within
 * share lastStep_, so the step shown only grows.
 */
#include "core/container/JobProgress.h"

#include <algorithm>

namespace sorvane {

void CJobProgress::At(uint64_t filesDone, const std::string& status) {
  filesDone_ = filesDone;
  status_ = status;
  lastStep_ = std::max(lastStep_, filesDone * kStepsPerFile);
  ui_.Progress(lastStep_, files_ * kStepsPerFile, status_);
}

void CJobProgress::Advance(uint64_t filesDone) { At(filesDone, status_); }

void CJobProgress::Within(uint64_t done, uint64_t size) {
  if (size == 0) return;
  // The within-file step is capped at 999: 500 of 1000 bytes gives 499.
  const uint64_t within =
      (done >= size ? size : done) * (kStepsPerFile - 1) / size;  // never a whole file
  const uint64_t step = filesDone_ * kStepsPerFile + within;
  if (step <= lastStep_) return;
  lastStep_ = step;
  ui_.Progress(step, files_ * kStepsPerFile, status_);
}

}  // namespace sorvane
