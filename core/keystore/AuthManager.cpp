/*
 * Keeps the authentication history table in memory. Load and Parse fill it from file bytes, Add
 * appends records, Bytes and Save write it back, and Contains looks records up by blob
 * fingerprint. A load that finds a damaged file remembers its path, so the first Save to that path
 * sets the old file aside before replacing it.
 */
#include "core/keystore/AuthManager.h"

#include <cstring>

#include "core/keystore/FixedText.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFiles.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using Record = CAuthManager::AuthHistoryData;

// A history larger than this is not a history file.
constexpr uint64_t kMaxHistoryFileSize =
    CAuthManager::kCountSize + Record::kSize * uint64_t{1000000};

}  // namespace

void Record::Store(uint8_t* out) const {
  // Zeroing first leaves the name's padding and every unwritten byte at 0.
  std::memset(out, 0, kSize);
  time.Store(out + kTimeOffset);
  // The name stays zero-terminated inside its field.
  StoreTextField(out + kFileNameOffset, kFileNameSize - 1, fileName);
  StoreU64(out + kFingerprintOffset, fingerprint);
  expiry.Store(out + kExpiryOffset);
}

Record Record::Load(const uint8_t* in) {
  Record r;
  r.time = SYSTEMTIME::Load(in + kTimeOffset);
  r.fileName = LoadTextField(in + kFileNameOffset, kFileNameSize);
  r.fingerprint = LoadU64(in + kFingerprintOffset);
  r.expiry = SYSTEMTIME::Load(in + kExpiryOffset);
  return r;
}

CAuthManager::LoadResult CAuthManager::Load(const fs::path& file) {
  records_.clear();
  // Both are reset first, so after kMissing or kDamaged the table is empty and an earlier damaged
  // path is forgotten.
  damagedFile_.clear();
  std::vector<uint8_t> bytes;
  switch (ReadSmallFile(file, kMaxHistoryFileSize, bytes)) {
    case SmallFileRead::Missing:
      return kMissing;
    case SmallFileRead::Failed:
      damagedFile_ = file;
      return kDamaged;
    case SmallFileRead::Ok:
      break;
  }
  if (!Parse(bytes.data(), bytes.size())) {
    damagedFile_ = file;
    return kDamaged;
  }
  return kLoaded;
}

bool CAuthManager::Parse(const uint8_t* data, size_t size) {
  records_.clear();
  // The count must describe exactly what the file holds; a short or padded file is damaged.
  if (size < kCountSize) return false;
  const uint64_t count = LoadU32(data);
  // count is 64-bit here, so count × 304 cannot overflow; two records, for example, need exactly 4
  // + 608 = 612 bytes.
  if (kCountSize + count * Record::kSize != size) return false;
  records_.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    records_.push_back(Record::Load(data + kCountSize + i * Record::kSize));
  }
  return true;
}

std::vector<uint8_t> CAuthManager::Bytes() const {
  std::vector<uint8_t> bytes(kCountSize + records_.size() * Record::kSize);
  StoreU32(bytes.data(), static_cast<uint32_t>(records_.size()));
  for (size_t i = 0; i < records_.size(); ++i) {
    records_[i].Store(bytes.data() + kCountSize + i * Record::kSize);
  }
  return bytes;
}

bool CAuthManager::Save(const fs::path& file) {
  if (!damagedFile_.empty() && damagedFile_ == file) {
    // If the damaged file cannot be set aside, nothing is written and the path stays marked, so
    // the next Save tries again.
    if (!KeepDamagedFile(file)) return false;
    damagedFile_.clear();
  }
  return ReplaceSmallFile(file, Bytes());
}

bool CAuthManager::Contains(const fs::path& publicKeyFile) const {
  const auto fingerprint = KeyFileFingerprint(publicKeyFile);
  return fingerprint && ContainsFingerprint(*fingerprint);
}

bool CAuthManager::ContainsFingerprint(uint64_t fingerprint) const {
  for (const Record& r : records_) {
    if (r.fingerprint == fingerprint) return true;
  }
  return false;
}

bool CAuthManager::Add(const fs::path& authKeyFile, const SYSTEMTIME& expiry) {
  std::string certified, certifier;
  // Splits the file name into the certified and the certifier names; only the certified name
  // locates the public key.
  if (!ParseAuthKeyFileName(authKeyFile.filename().string(), certified, certifier)) return false;
  const auto fingerprint =
      KeyFileFingerprint(authKeyFile.parent_path() / (certified + keyfile::kPublicKeyExtension));
  if (!fingerprint) return false;
  Add(authKeyFile, expiry, *fingerprint);
  return true;
}

void CAuthManager::Add(const fs::path& authKeyFile, const SYSTEMTIME& expiry,
                       uint64_t fingerprint) {
  Record r;
  // There is no check for an existing record with the same fingerprint: each call appends one.
  r.time = CurrentClock().LocalNow();
  r.fileName = authKeyFile.filename().string();
  r.fingerprint = fingerprint;
  r.expiry = expiry;
  records_.push_back(r);
}

}  // namespace sorvane
