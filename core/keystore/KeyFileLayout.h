#pragma once
// Names and fixed sizes of the key store's files: key files (".vpub", ".vpri", "-auth.vpub"),
// the key list folder ("KeyList_" + key name) and the files inside it. The blob layouts
// themselves are in core/crypto/KeyBlob.h.

#include <cstddef>
#include <cstdint>

#include "core/crypto/KeyBlob.h"

namespace sorvane::keyfile {

// ---- File names
inline constexpr char kPublicKeyExtension[] = ".vpub";
inline constexpr char kPrivateKeyExtension[] = ".vpri";
inline constexpr char kAuthKeySuffix[] = "-auth.vpub";  // compared after lower-casing
inline constexpr char kAuthKeyMarker[] = "-auth";       // where the certifier's name ends
inline constexpr char kAuthNameSeparator[] = "))";      // certified name, then certifier name
inline constexpr char kPrivateKeyNameSuffix[] = "Private.vpri";
inline constexpr char kContainerExtension[] = ".zqf";
inline constexpr char kKeyListFolderPrefix[] = "KeyList_";
inline constexpr char kMemberListFile[] = "member.dat";
inline constexpr char kPublicKeyListFile[] = "pubkey_member.dat";
inline constexpr char kPersonalInfoFile[] = "personalinfo.dat";
inline constexpr char kAuthHistoryFile[] = "authhistory.dat";
// The maker's support key, written into the application folder from the built-in key 343.
inline constexpr char kMakerKeyFileName[] = "quillmark_cl.vpub";
// Marker of the parent folder in a folder scan ("..").
inline constexpr char kParentFolderMarker[] = "..";
// A list or history file that could not be read is kept under its name with this appended
// before a new one replaces it.
inline constexpr char kDamagedSuffix[] = ".damaged";

// ---- Public and private key files: u32 length L, then L blob bytes (private key files add
// the 48-byte creation record).
inline constexpr size_t kLengthFieldSize = keyblob::kLengthFieldSize;
inline constexpr size_t kPrivateKeyTrailerSize =
    keyblob::kCreationTimeSize + keyblob::kCreationStampSize;  // creation time + stamp
static_assert(kPrivateKeyTrailerSize == 48, "creation record of a private key file");
inline constexpr size_t kPublicKeyFileSize = keyblob::kPublicKeyFileSize;
static_assert(kPublicKeyFileSize == 152, "public key file");

// ---- Auth key file, always 284 bytes
inline constexpr size_t kAuthCertifierLengthOffset = 0;
inline constexpr size_t kAuthCertifierBlobOffset = 4;
inline constexpr uint32_t kAuthCertifierBlobLength = 148;
inline constexpr size_t kAuthBlockLengthOffset =
    kAuthCertifierBlobOffset + kAuthCertifierBlobLength;
inline constexpr size_t kAuthBlockOffset = kAuthBlockLengthOffset + 4;
inline constexpr uint32_t kAuthBlockLength = 128;
inline constexpr size_t kAuthKeyFileSize = kAuthBlockOffset + kAuthBlockLength;
static_assert(kAuthBlockLengthOffset == 152, "auth key: length of the encrypted record");
static_assert(kAuthBlockOffset == 156, "auth key: encrypted record");
static_assert(kAuthKeyFileSize == 284, "auth key file");

// ---- Recipient list files ("member.dat", "pubkey_member.dat")
inline constexpr size_t kListCountSize = 4;  // signed 32-bit entry count
// Entry size is UserData::kStoredSize (447).

// ---- Container: where the sender's public key sits (for key tags and reverse auth keys).
inline constexpr size_t kContainerTrailerSize = 48;
inline constexpr size_t kContainerBodyLengthFromEnd =
    32;                                                 // u32 body length, 32 bytes before the end
inline constexpr size_t kContainerSenderTextSize = 80;  // enciphered name and e-mail after the body

}  // namespace sorvane::keyfile
