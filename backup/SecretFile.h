#pragma once
// Whole-file reading of small files that hold secrets (private-key files, half keys): the
// bytes land in a SecureBuffer and never in an ordinary buffer, and the size is bounded before
// anything is read.

#include <cstdint>
#include <filesystem>

#include "core/common/SecureBuffer.h"

namespace sorvane {

enum class SecretFileStatus {
  Ok,
  Missing,     // no such file
  Unreadable,  // cannot be opened or read, or not a regular file
  TooLarge,    // holds more than maxSize bytes
};

// Reads the whole file. On anything but Ok, bytes is left empty.
SecretFileStatus ReadSecretFile(const std::filesystem::path& file, uint64_t maxSize,
                                SecureBuffer& bytes);

}  // namespace sorvane
