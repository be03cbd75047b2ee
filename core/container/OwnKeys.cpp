/*
 * Reads key files into memory with POSIX calls and takes the own key pair's parts out of the
 * loaded images. Each key file starts with a four-byte length and the blob it counts, and
 * PublicBlob and PrivateBlob check that length before copying. SlotKey builds the prepared slot
 * key from both blobs on first use and keeps it, with its result, in slotKey_ for later calls. The
 * hex text methods read fixed offsets of the private key file.
 */
#include "core/container/OwnKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/container/ArithmeticSlotScan.h"
#include "core/crypto/KeyBlob.h"
#include "platform/LittleEndian.h"

namespace sorvane {

namespace {

// Reads a small regular file whole into out (resized to the file's size). On failure errno
// says why: the system's value, EISDIR or EINVAL for a folder or another kind of file, EFBIG
// for a file too large to be a key file, EIO for one that ended early.
template <typename Buffer>
bool ReadSmallRegularFile(const std::filesystem::path& path, Buffer& out, size_t maxSize) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device; fstat on the open descriptor then
  // checks the very file that was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSize)
    error = EFBIG;
  bool ok = error == 0;
  if (ok) {
    const size_t size = static_cast<size_t>(st.st_size);
    Buffer data(size);
    size_t done = 0;
    while (ok && done < size) {
      const ssize_t n = ::read(fd, data.data() + done, size - done);
      // A read interrupted by a signal is retried; reading zero bytes before size is reached means
      // the file ended early, reported as EIO.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        error = n < 0 ? errno : EIO;
      } else
        done += static_cast<size_t>(n);
    }
    if (ok) out = std::move(data);
  }
  ::close(fd);
  // errno is set after close, so close cannot overwrite the reason; on success it is zero.
  errno = error;
  return ok;
}

constexpr size_t kLengthSize = keyblob::kLengthFieldSize;

}  // namespace

bool OwnKeys::ReadKeyFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  return ReadSmallRegularFile(path, out, kMaxKeyFileSize);
}

bool OwnKeys::ReadKeyFile(const std::filesystem::path& path, SecureBuffer& out) {
  return ReadSmallRegularFile(path, out, kMaxKeyFileSize);
}

bool IsPublicKeyFileImage(const std::vector<uint8_t>& image) {
  if (image.size() < kLengthSize) return false;
  const uint64_t length = LoadU32(image.data());
  // The image must be exactly four bytes plus length: 4 + 140 bytes with a field of 140 passes,
  // and one byte more fails.
  return length > 0 && length <= keyblob::kMaxBlobLength && image.size() == kLengthSize + length;
}

std::vector<uint8_t> OwnKeys::PublicBlob() const {
  if (publicKeyFile.size() < kLengthSize) return {};
  const uint64_t length = LoadU32(publicKeyFile.data());
  // Unlike IsPublicKeyFileImage, this allows bytes after the blob; length is bounded by
  // kMaxBlobLength before the sum is formed.
  if (length == 0 || length > keyblob::kMaxBlobLength ||
      kLengthSize + length > publicKeyFile.size())
    return {};
  return std::vector<uint8_t>(
      publicKeyFile.begin() + kLengthSize,
      publicKeyFile.begin() + static_cast<std::ptrdiff_t>(kLengthSize + length));
}

SecureBuffer OwnKeys::PrivateBlob() const {
  if (privateKeyFile.size() < kLengthSize) return SecureBuffer();
  const uint64_t length = LoadU32(privateKeyFile.data());
  if (length == 0 || length > keyblob::kMaxBlobLength ||
      kLengthSize + length > privateKeyFile.size())
    return SecureBuffer();
  return SecureBuffer(privateKeyFile.data() + kLengthSize, static_cast<size_t>(length));
}

const COwnSlotKey& OwnKeys::SlotKey(CryptoResult& result) const {
  // The key is prepared once, and a damaged key file's failure is cached too, so later calls
  // return the same result without reading again.
  if (!slotKey_) {
    auto prepared = std::make_shared<PreparedSlotKey>();
    const std::vector<uint8_t> publicBlob = PublicBlob();
    const SecureBuffer privateBlob = PrivateBlob();
    if (publicBlob.empty()) {
      // The failure names the path of whichever file gave no blob, the public one first.
      prepared->result = CryptoResult::Failure(CryptoFailure::KeyFileDamaged, "", publicKeyPath);
    } else if (privateBlob.empty()) {
      prepared->result = CryptoResult::Failure(CryptoFailure::KeyFileDamaged, "", privateKeyPath);
    } else {
      prepared->result = prepared->key.Prepare(publicBlob.data(), publicBlob.size(),
                                               privateBlob.data(), privateBlob.size());
    }
    slotKey_ = std::move(prepared);
  }
  result = slotKey_->result;
  return slotKey_->key;
}

std::optional<KeyIdentityDigest> OwnKeys::IdentityDigest() const {
  return KeyIdentityDigest::FromPrivateKeyFile(privateKeyFile.data(), privateKeyFile.size());
}

std::string OwnKeys::ModulusHexText() const {
  constexpr size_t offset = keyblob::kKeyFileModulusOffset;
  constexpr size_t size = keyblob::kModulusSize;
  // A private key file too short for the field yields empty text.
  if (privateKeyFile.size() < offset + size) return std::string();
  return HexTextFromLittleEndian(privateKeyFile.data() + offset, size);
}

SecureBuffer OwnKeys::PrivateExponentHexText() const {
  constexpr size_t offset = keyblob::kKeyFilePrivateExponentOffset;
  constexpr size_t size = keyblob::kModulusSize;
  if (privateKeyFile.size() < offset + size) return SecureBuffer();
  std::string text = HexTextFromLittleEndian(privateKeyFile.data() + offset, size);
  SecureBuffer out(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The temporary string's bytes are wiped once they are copied into the SecureBuffer.
  SecureWipe(text.data(), text.size());
  return out;
}

}  // namespace sorvane
