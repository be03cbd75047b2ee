#pragma once
// FileDescriptor: owns an open file descriptor and closes it when it goes. Close() closes early
// and tells whether closing succeeded (a failed close can mean lost written data).

#include <unistd.h>

namespace sorvane {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace sorvane
