#pragma once
// Reading and writing auth key files (284 bytes):
//   0    u32 148, then the certifier's 148-byte public-key blob
//   152  u32 128, then the 128-byte AuthRecord encrypted for the certified person
// Only the certified person's private key opens the record, so an auth key that the own
// private key cannot open was made for somebody else.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"
#include "core/keystore/AuthRecord.h"

namespace sorvane {

enum ReadAuthRecordResult {
  kAuthRecordRead = 0,
  kAuthRecordNotMine = 2,        // the own private key cannot decrypt the record
  kAuthKeyUnreadable = 3,        // the auth key cannot be opened or its lengths are wrong
  kAuthPrivateKeyUnreadable = 4  // the own private key file cannot be read
};

// Opens the record of authKey with the private key in privateKeyFile. On success out holds
// the record with its issuer code as stored (AuthRecord::MapIssuerCode maps it for display).
// Provider failures on a damaged private key are reported through ui.
int ReadAuthRecord(IUserInterface& ui, const std::filesystem::path& authKey,
                   const std::filesystem::path& privateKeyFile, AuthRecord& out);

// The file image of an auth key from the certifier's public-key blob (148 bytes) and the
// encrypted record (128 bytes); empty when either has another length.
std::vector<uint8_t> AuthKeyFileImage(const std::vector<uint8_t>& certifierBlob,
                                      const std::vector<uint8_t>& encryptedRecord);

}  // namespace sorvane
