#pragma once
// CBodyChunks: what happens after each chunk of a container body the cipher has processed, for
// as long as the object lives: the job's progress bar moves within the current file, and the
// system is asked to start writing the output to the disk, so that the flush before the output
// is renamed into place does not have a whole file left to write, and a cancel request of the
// user stops the cipher after that chunk: a job stops within one chunk even in a file of
// several GiB. After the cipher call, Cancelled tells whether it was stopped that way; the
// job then discards the output it staged.

#include <cstdint>

namespace sorvane {

class CJobProgress;
class CPendingOutput;
class CStreamCipher;

class CBodyChunks {
 public:
  CBodyChunks(CStreamCipher& cipher, CJobProgress& progress, uint64_t size, CPendingOutput& output);
  ~CBodyChunks();
  CBodyChunks(const CBodyChunks&) = delete;
  CBodyChunks& operator=(const CBodyChunks&) = delete;

  bool Cancelled() const { return cancelled_; }

 private:
  CStreamCipher& cipher_;
  bool cancelled_ = false;
};

}  // namespace sorvane
