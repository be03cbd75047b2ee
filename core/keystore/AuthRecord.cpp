/*
 * Converts an AuthRecord to and from its 115-byte plain form; Store and Load walk the same offsets
 * field by field, with texts going through the fixed-width text helpers and times through
 * SYSTEMTIME's own Store and Load.
 */
#include "core/keystore/AuthRecord.h"

#include <cstring>

#include "core/common/SecureBuffer.h"
#include "core/keystore/FixedText.h"

namespace sorvane {

// The digest is overwritten before the memory is released.
AuthRecord::~AuthRecord() { SecureWipe(digest.data(), digest.size()); }

void AuthRecord::Store(uint8_t* out) const {
  std::memset(out, 0, kSize);
  std::memcpy(out + kDigestOffset, digest.data(), kDigestSize);
  StoreTextField(out + kNameOffset, kNameSize, name);
  StoreTextField(out + kMailOffset, kMailSize, mail);
  created.Store(out + kCreatedOffset);
  out[kIssuerOffset] = issuerCode;
  expiry.Store(out + kExpiryOffset);
}

// Reads exactly kSize bytes without any check, and the issuer code is copied raw, so mapping
// unknown values is left to MapIssuerCode.
AuthRecord AuthRecord::Load(const uint8_t* in) {
  AuthRecord r;
  std::memcpy(r.digest.data(), in + kDigestOffset, kDigestSize);
  r.name = LoadTextField(in + kNameOffset, kNameSize);
  r.mail = LoadTextField(in + kMailOffset, kMailSize);
  r.created = SYSTEMTIME::Load(in + kCreatedOffset);
  r.issuerCode = in[kIssuerOffset];
  r.expiry = SYSTEMTIME::Load(in + kExpiryOffset);
  return r;
}

}  // namespace sorvane
