/*
 * Checks key files by name and by size, and reads the key blob held in public-key files, auth key
 * files and the trailer of a container. The size checks compare a file's length with its leading
 * u32 length word, plus a fixed extra for each kind. Larger steps build on ReadPublicKeyBlob: the
 * usability test, the file image and the fingerprint. The file helpers below serve the key
 * manager: moving a file across file systems, replacing list files through a temporary file,
 * setting aside damaged files and reading folder contents. Failures are returned as false, nullopt
 * or a status value, never thrown.
 */
#include "core/keystore/KeyFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/common/SecureBuffer.h"
#include "core/crypto/Fingerprint.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/ProviderKey.h"
#include "core/keystore/KeyFileLayout.h"
#include "platform/LittleEndian.h"
#include "settings/AtomicFile.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Size of a regular file, or nullopt.
std::optional<uint64_t> RegularFileSize(const fs::path& file) {
  // This is false for folders, missing paths and other non-regular entries, so every caller gets
  // nullopt for any of them.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(size);
}

// The u32 length word at the start of a key file, or nullopt when the file is shorter.
std::optional<uint64_t> LengthWord(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  uint8_t word[keyfile::kLengthFieldSize];
  // The four bytes are read as an unsigned 32-bit value, so a length word can never be negative.
  if (!in.read(reinterpret_cast<char*>(word), sizeof word)) return std::nullopt;
  return LoadU32(word);
}

// True when the file's size is exactly its length word + extra.
bool SizeMatchesLength(const fs::path& file, uint64_t extra) {
  // A public key whose length word is 148 must be exactly 152 bytes long. A private key file with
  // the same word must be 200 bytes long: 4 + 148 + 48.
  const auto size = RegularFileSize(file);
  if (!size) return false;
  const auto length = LengthWord(file);
  if (!length) return false;
  // Both values are 64 bits wide, so adding extra to the largest u32 length cannot overflow.
  return *size == *length + extra;
}

// Reads size bytes at offset of an open stream.
bool ReadAt(std::ifstream& in, uint64_t offset, uint8_t* out, size_t size) {
  // A read that failed earlier leaves the stream in a failed state, and seekg and read would then
  // do nothing, so the state is cleared first.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size)));
}

}  // namespace

KeyFileCheck CheckKeyFile(const fs::path& file) {
  KeyFileCheck check;
  check.kind = KindOfKeyFileName(file.filename().string());
  switch (check.kind) {
    case KeyFileKind::PublicKey:
      check.valid = SizeMatchesLength(file, keyfile::kLengthFieldSize);
      break;
    case KeyFileKind::AuthKey: {
      const auto size = RegularFileSize(file);
      // An auth key file has a fixed layout, so only its total size is checked and its length
      // words are not.
      check.valid = size && *size == keyfile::kAuthKeyFileSize;
      break;
    }
    case KeyFileKind::PrivateKey:
      check.valid = IsWellFormedPrivateKeyFile(file);
      break;
    case KeyFileKind::Other:
      check.valid = false;
      break;
  }
  return check;
}

bool IsWellFormedPublicKeyFile(const fs::path& file) {
  return SizeMatchesLength(file, keyfile::kLengthFieldSize);
}

bool IsWellFormedPrivateKeyFile(const fs::path& file) {
  return SizeMatchesLength(file, keyfile::kLengthFieldSize + keyfile::kPrivateKeyTrailerSize);
}

bool ReadPublicKeyBlob(const fs::path& file, std::vector<uint8_t>& blob) {
  SecureBuffer buffer;
  // ReadKeyFileBlob fills a SecureBuffer. The blob is then copied into a plain vector, which is
  // what callers receive.
  if (ReadKeyFileBlob(file, buffer) != KeyFileRead::Ok) return false;
  blob.assign(buffer.data(), buffer.data() + buffer.size());
  return true;
}

bool PublicKeyUsable(const fs::path& file) {
  std::vector<uint8_t> blob;
  if (!ReadPublicKeyBlob(file, blob)) return false;
  CProviderKey key;
  // A blob that the provider refuses to import makes the key unusable before any encryption is
  // tried.
  if (!key.ImportKeyBlob(SecureBuffer(blob.data(), blob.size()))) return false;
  // The trial block is 16 zero bytes. Only whether the encryption succeeds counts, and the wrapped
  // output is thrown away.
  const uint8_t trial[16] = {};
  std::vector<uint8_t> wrapped;
  return static_cast<bool>(key.EncryptBlock(trial, sizeof trial, wrapped));
}

bool ReadPublicKeyFileImage(const fs::path& file, std::vector<uint8_t>& image) {
  std::vector<uint8_t> blob;
  if (!ReadPublicKeyBlob(file, blob)) return false;
  // The image is built again from the blob, not copied from the file, so for an auth key file the
  // result has public-key file layout.
  image = PublicKeyFileImage(blob);
  return true;
}

std::optional<uint64_t> KeyFileFingerprint(const fs::path& file) {
  std::vector<uint8_t> blob;
  if (!ReadPublicKeyBlob(file, blob)) return std::nullopt;
  return Fingerprint(blob.data(), blob.size());
}

SenderKeyRead ReadContainerSenderKey(const fs::path& container,
                                     std::vector<uint8_t>& keyFileImage) {
  const auto size = RegularFileSize(container);
  std::ifstream in(container, std::ios::binary);
  if (!size || !in) return SenderKeyRead::CannotOpen;
  if (*size < keyfile::kContainerTrailerSize) return SenderKeyRead::NotFound;
  uint8_t word[4];
  // The body length word lies at size − 32, inside the 48-byte trailer, which the check above
  // guarantees exists.
  if (!ReadAt(in, *size - keyfile::kContainerBodyLengthFromEnd, word, sizeof word)) {
    return SenderKeyRead::NotFound;
  }
  const uint64_t body = LoadU32(word);
  // Example: for a 1000-byte container with B = 500, the key's length word lies at 580 and the key
  // must end by 952, the start of the trailer. So L may be at most 952 − 584 = 368 and no more
  // than kMaxBlobLength.
  const uint64_t lengthAt = body + keyfile::kContainerSenderTextSize;
  // The key file must lie before the trailer.
  const uint64_t end = *size - keyfile::kContainerTrailerSize;
  // Both the offset and the end are computed in 64 bits from u32 values, so a body length close to
  // 4 GiB cannot wrap around and pass this test.
  if (lengthAt + keyfile::kLengthFieldSize > end) return SenderKeyRead::NotFound;
  if (!ReadAt(in, lengthAt, word, sizeof word)) return SenderKeyRead::NotFound;
  const uint64_t length = LoadU32(word);
  if (length == 0 || length > keyblob::kMaxBlobLength ||
      lengthAt + keyfile::kLengthFieldSize + length > end) {
    return SenderKeyRead::NotFound;
  }
  // The image includes the length word, so callers get bytes laid out like a ".vpub" file.
  std::vector<uint8_t> image(keyfile::kLengthFieldSize + static_cast<size_t>(length));
  if (!ReadAt(in, lengthAt, image.data(), image.size())) return SenderKeyRead::NotFound;
  keyFileImage = std::move(image);
  return SenderKeyRead::Ok;
}

std::optional<std::time_t> LastWriteTime(const fs::path& file) {
  struct stat info {};
  // st_mtime is whole seconds; parts of a second are dropped.
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtime;
}

bool SetReadOnly(const fs::path& file) {
  std::error_code ec;
  // This removes the write bit for the owner, the group and others. The read and execute bits are
  // left as they are.
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, ec);
  return !ec;
}

bool ClearReadOnly(const fs::path& file) {
  std::error_code ec;
  // Only the owner's write bit is restored, so clearing undoes SetReadOnly only for the owner.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
  return !ec;
}

bool MoveFileReplacing(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  // Renaming a file onto itself, or onto a hard link of itself, returns before anything is
  // touched.
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return true;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Every rename error except a move across file systems ends the move, and the message goes back
  // through error when one was given.
  if (ec != std::errc::cross_device_link) {
    if (error) *error = ec.message();
    return false;
  }
  // Another file system: copy to a temporary name beside the target, rename it into place,
  // then remove the source.
  const fs::path temp = to.parent_path() / ("." + to.filename().string() + ".moving");
  // The copy goes to a hidden name beside the target, so the target is never seen half written. A
  // copy that failed is removed before returning.
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    if (error) *error = ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  // A read-only source is still removable (the folder's permission decides).
  fs::remove(from, ec);
  // Once the copy is in place, failing to remove the source does not fail the move, which means
  // the file can then exist at both paths.
  return true;
}

SmallFileRead ReadSmallFile(const fs::path& file, uint64_t maxSize, std::vector<uint8_t>& bytes) {
  std::string text;
  // Each status from ReadWholeFile maps to one SmallFileRead value, so a missing file stays apart
  // from one that exists but cannot be read.
  switch (ReadWholeFile(file, maxSize, text)) {
    case ReadStatus::Missing:
      return SmallFileRead::Missing;
    case ReadStatus::Failed:
      return SmallFileRead::Failed;
    case ReadStatus::Ok:
      break;
  }
  bytes.assign(text.begin(), text.end());
  return SmallFileRead::Ok;
}

bool ReplaceSmallFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  return ReplaceFileAtomically(file, std::string(bytes.begin(), bytes.end()));
}

bool KeepDamagedFile(const fs::path& file) {
  std::error_code ec;
  // A file that does not exist has nothing to keep aside, which counts as success.
  if (!fs::exists(file, ec)) return true;
  fs::path kept = file;
  kept += keyfile::kDamagedSuffix;
  // On POSIX, rename replaces an older "<name>.damaged" file, so only the most recent damaged copy
  // is kept.
  fs::rename(file, kept, ec);
  return !ec;
}

bool ReadFolderEntries(const fs::path& folder, FolderEntries& out) {
  // The output is reset first, so a failed read leaves out empty and never half filled.
  out = FolderEntries();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  // An error while moving to the next entry makes the whole listing fail rather than end early
  // with a partial list.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    // Entries whose type cannot be read, and entries that are neither folders nor regular files,
    // are left out of both lists.
    if (it->is_directory(typeError)) {
      out.folders.push_back(name);
    } else if (it->is_regular_file(typeError)) {
      out.files.push_back(name);
    }
  }
  // std::sort compares the raw UTF-8 bytes, so upper-case ASCII names sort before lower-case ones.
  std::sort(out.files.begin(), out.files.end());
  std::sort(out.folders.begin(), out.folders.end());
  return true;
}

}  // namespace sorvane
