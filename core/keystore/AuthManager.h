#pragma once
// CAuthManager: the authentication history of one key pair ("authhistory.dat" in its key list
// folder), the list of auth keys this key pair has issued. It answers whether a public key was
// authenticated before, even when the auth key made then is gone.
//
// File: u32 N, then N records of 304 bytes:
//   offset size field
//     0     16  SYSTEMTIME: local time of the authentication
//    16    264  file name of the auth key made (no folder), zero-terminated
//   280      8  fingerprint of the public-key blob that was authenticated (blob as stored)
//   288     16  SYSTEMTIME: expiry given to the auth key; zero for none

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemTime.h"

namespace sorvane {

class CAuthManager {
 public:
  struct AuthHistoryData {
    static constexpr size_t kTimeOffset = 0;
    static constexpr size_t kFileNameOffset = kTimeOffset + SYSTEMTIME::kSize;
    static constexpr size_t kFileNameSize = 264;
    static constexpr size_t kFingerprintOffset = kFileNameOffset + kFileNameSize;
    static constexpr size_t kExpiryOffset = kFingerprintOffset + 8;
    static constexpr size_t kSize = kExpiryOffset + SYSTEMTIME::kSize;

    SYSTEMTIME time;
    std::string fileName;  // UTF-8; stored zero-terminated, cut to 263 bytes
    uint64_t fingerprint = 0;
    SYSTEMTIME expiry;

    void Store(uint8_t* out) const;  // writes kSize bytes
    static AuthHistoryData Load(const uint8_t* in);
  };

  static constexpr size_t kCountSize = 4;

  enum LoadResult {
    kLoaded = 0,
    kMissing = 1,  // no history yet: an empty table
    kDamaged = 2,  // unreadable, or its count does not match its size: an empty table, and
                   // the file is kept aside (".damaged") before the next save replaces it
  };

  // Reads the history file into the table (replacing what it held).
  LoadResult Load(const std::filesystem::path& file);
  // Writes the whole table through a temporary file renamed into place. False when it
  // cannot be written (the old file is then untouched).
  bool Save(const std::filesystem::path& file);
  // The same two in memory: a history file's bytes into the table (false, and an empty table,
  // when its count does not match its size), and the table's file bytes.
  bool Parse(const uint8_t* data, size_t size);
  std::vector<uint8_t> Bytes() const;

  // Whether a record carries the fingerprint of the blob of publicKeyFile (the bytes after its
  // length word). False when the file cannot be read.
  bool Contains(const std::filesystem::path& publicKeyFile) const;
  bool ContainsFingerprint(uint64_t fingerprint) const;

  // Appends a record for the auth key authKeyFile: the current local time, its file name,
  // the fingerprint of the public key it was made from, and expiry. This form finds that
  // public key as X.vpub beside the auth key (X: the name before "))"); false when it cannot.
  bool Add(const std::filesystem::path& authKeyFile, const SYSTEMTIME& expiry);
  // The same with the fingerprint given by the caller, who still holds the public key.
  void Add(const std::filesystem::path& authKeyFile, const SYSTEMTIME& expiry,
           uint64_t fingerprint);

  const std::vector<AuthHistoryData>& Records() const { return records_; }

 private:
  std::vector<AuthHistoryData> records_;
  std::filesystem::path damagedFile_;  // set when the last load found a damaged file
};

static_assert(CAuthManager::AuthHistoryData::kFileNameOffset == 16, "history: file name");
static_assert(CAuthManager::AuthHistoryData::kFingerprintOffset == 280, "history: fingerprint");
static_assert(CAuthManager::AuthHistoryData::kExpiryOffset == 288, "history: expiry");
static_assert(CAuthManager::AuthHistoryData::kSize == 304, "history record");

}  // namespace sorvane
