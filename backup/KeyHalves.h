#pragma once
// The two half keys of a private-key file and the way back from them.
//
// The secret M is the whole private-key file read as one number: its 16-bit digits are the
// file's byte pairs in file order, low byte first; a file of odd length gets one zero pad
// byte. With the evaluation points A (maker) and B (user) and a fresh random R of exactly
// b - 1 bits (b = bit length of M), the maker's half is R*A + M and the user's half R*B + M.
// Both halves together with A and B give R and M back; either half alone does not.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "backup/HalfKeyFile.h"
#include "backup/HalfKeyPaths.h"
#include "core/common/SecureBuffer.h"
#include "core/crypto/BigNum.h"
#include "core/crypto/KeySplitter.h"
#include "platform/StagedFile.h"

namespace sorvane {

// A private-key file is a few hundred bytes; a larger file is not split.
constexpr uint64_t kMaxKeyFileSize = 64u * 1024u;
// A half is at most the padded key file plus the 64 bits that R*A adds.
static_assert(kMaxKeyFileSize + 1 + 8 <= halfkey::kMaxDigitBytes,
              "a half of the largest key file fits the half-key reader");

struct KeyHalves {
  CBigNum maker;  // R*A + M
  CBigNum user;   // R*B + M
};

// M from the bytes of a key file (one zero pad byte when size is odd).
CBigNum KeyFileSecret(const uint8_t* bytes, size_t size);

// The halves of a key file image. The splitter holds A as its first and B as its second
// point. Raises aError or std::runtime_error (random source) like CKeySplitter::Split.
KeyHalves SplitKeyFile(const uint8_t* bytes, size_t size, const CKeySplitter& splitter);

enum class MakeHalvesStatus {
  Ok,
  KeyFileMissing,     // the private-key file does not exist
  KeyFileUnreadable,  // cannot be read, is empty, or is larger than kMaxKeyFileSize
  WriteFailed,        // a half-key file could not be written
  Failed,             // the arithmetic or the random source failed
};

// Reads the private-key file, splits it and writes both halves to staged files for the paths
// given (nothing is in place until the caller commits them). error gets a system text for
// WriteFailed and Failed.
MakeHalvesStatus StageHalfKeyFiles(const std::filesystem::path& privateKeyFile,
                                   const HalfKeyPaths& paths, const CKeySplitter& splitter,
                                   CStagedFile& makerHalf, CStagedFile& userHalf,
                                   std::string* error = nullptr);

// The same, committing both files at once: on success both halves are in place; on failure
// neither path was changed (except when the second rename fails after the first one, in which
// case the first new file is removed again, so no mismatched pair is ever left).
MakeHalvesStatus MakeHalfKeyFiles(const std::filesystem::path& privateKeyFile,
                                  const HalfKeyPaths& paths, const CKeySplitter& splitter,
                                  std::string* error = nullptr);

// Commits two staged halves as a pair (see MakeHalfKeyFiles).
bool CommitHalfKeyPair(CStagedFile& makerHalf, CStagedFile& userHalf, std::string* error);

// Solves maker = R*A + M, user = R*B + M for R and M. False (secret untouched) when the halves
// do not belong together for these points: inexact division, or an R that is not exactly one
// bit shorter than M.
bool RecoverKeyFileSecret(const CBigNum& makerHalf, const CBigNum& userHalf,
                          const CKeySplitter& splitter, CBigNum& secret);

// The key-file image of a recovered secret. The number keeps no trace of zero bytes at the
// end of the file (the odd-length pad, a creation stamp ending in zero), so the length comes
// from fileLength when it is not 0, else from the private-key file layout (length word L,
// L blob bytes, 16-byte time, 32-byte stamp). False when the secret is longer than that
// length or, without fileLength, its first word is not a plausible blob length.
bool KeyFileImageFromSecret(const CBigNum& secret, size_t fileLength, SecureBuffer& image);

enum class RecoverStatus {
  Ok,
  MakerHalfUnusable,  // see the HalfKeyStatus given back
  UserHalfUnusable,
  HalvesDoNotMatch,  // the halves do not solve to one key file for these points
  WriteFailed,       // the output could not be written
};

struct RecoverResult {
  RecoverStatus status = RecoverStatus::Ok;
  HalfKeyStatus halfStatus = HalfKeyStatus::Ok;  // for the ...HalfUnusable statuses
  std::string error;                             // system text for WriteFailed
};

// Reads both half-key files and writes the private-key file they give back to output
// (staged, read-only). fileLength as for KeyFileImageFromSecret.
RecoverResult RecoverPrivateKeyFile(const std::filesystem::path& makerHalfFile,
                                    const std::filesystem::path& userHalfFile,
                                    const CKeySplitter& splitter,
                                    const std::filesystem::path& output, size_t fileLength = 0);

}  // namespace sorvane
