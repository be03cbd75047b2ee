/*
 * Converts a recipient entry to and from its fixed-size record: Store fills a zeroed buffer field
 * by field, Load reads the same offsets back, and LoadStored first widens the shorter on-disk form
 * into a full record.
 */
#include "core/keystore/UserData.h"

#include <cstring>

#include "core/keystore/FixedText.h"
#include "core/keystore/KeyFileNames.h"
#include "platform/LittleEndian.h"

namespace sorvane {

void UserData::Store(uint8_t* out) const {
  // Zeroing first leaves the reserved bytes and every unused byte of the text fields at zero.
  std::memset(out, 0, kSize);
  StoreTextField(out + kNameOffset, kNameSize, name);
  StoreTextField(out + kMailOffset, kMailSize, mail);
  // Writing at most 127 bytes leaves the field's last byte at the zero from memset, so the key
  // file name stays terminated.
  StoreTextField(out + kKeyFileOffset, kMaxKeyFileNameBytes, keyFileName);
  expiry.Store(out + kExpiryOffset);
  updateTime.Store(out + kUpdateTimeOffset);
  lastUse.Store(out + kLastUseOffset);
  out[kIssuerOffset] = issuerCode;
  StoreU64(out + kKeyTagOffset, keyTag);
}

UserData UserData::Load(const uint8_t* in) {
  UserData d;
  d.name = LoadTextField(in + kNameOffset, kNameSize);
  d.mail = LoadTextField(in + kMailOffset, kMailSize);
  d.keyFileName = LoadTextField(in + kKeyFileOffset, kKeyFileSize);
  d.expiry = SYSTEMTIME::Load(in + kExpiryOffset);
  d.updateTime = SYSTEMTIME::Load(in + kUpdateTimeOffset);
  d.lastUse = SYSTEMTIME::Load(in + kLastUseOffset);
  d.issuerCode = in[kIssuerOffset];
  d.keyTag = LoadU64(in + kKeyTagOffset);
  return d;
}

UserData UserData::LoadStored(const uint8_t* in) {
  uint8_t record[kSize] = {};
  std::memcpy(record, in, kStoredSize);
  return Load(record);
}

bool UserData::IsAuthKey() const { return IsAuthKeyFileName(keyFileName); }

}  // namespace sorvane
