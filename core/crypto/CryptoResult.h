#pragma once
// CryptoResult: what a provider operation (key pair making, key import, one RSA block, a slot
// record) gives back instead of telling the user itself: success, or the kind of failure with
// the system's own error text. The caller decides whether and how the user sees it.

#include <filesystem>
#include <string>
#include <utility>

namespace sorvane {

enum class CryptoFailure {
  None,
  // Failures the caller puts in its own words (nothing of the system to show):
  KeyFileUnreadable,  // a key file is missing or cannot be read; SystemText() says why
  NoSuchSlot,         // a slot index out of range
  BlockTooLong,       // a block of more than 256 bytes
  // Failures with a text of their own, or the system's text when it gave one:
  KeyFileDamaged,      // the length word of a key file does not fit the file
  NoKey,               // no key is held
  BadKeyBlob,          // the key blob is not a valid RSA key blob
  BadDataLength,       // a block or blob of the wrong length
  KeyNotExportable,    // the key cannot be written as a blob
  CannotDeriveRsaKey,  // an RSA key cannot be derived from a hash
  OperationFailed,     // the library refused the operation
  KeyFileWriteFailed,  // File() could not be written; SystemText() says why
};

class CryptoResult {
 public:
  // Success.
  CryptoResult() = default;
  static CryptoResult Failure(CryptoFailure code, std::string systemText = std::string(),
                              std::filesystem::path file = std::filesystem::path()) {
    CryptoResult result;
    result.code_ = code;
    result.systemText_ = std::move(systemText);
    result.file_ = std::move(file);
    return result;
  }

  bool Ok() const { return code_ == CryptoFailure::None; }
  explicit operator bool() const { return Ok(); }
  CryptoFailure Code() const { return code_; }
  // The library's or the operating system's error text; empty when it gave none.
  const std::string& SystemText() const { return systemText_; }
  // The file the operation failed on, where the failure concerns one.
  const std::filesystem::path& File() const { return file_; }

 private:
  CryptoFailure code_ = CryptoFailure::None;
  std::string systemText_;
  std::filesystem::path file_;
};

}  // namespace sorvane
