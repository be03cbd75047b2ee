#pragma once
// The slot scan of the arithmetic route: a reader that holds its key as hex text looks for a
// block whose key fingerprint is the fingerprint of its 256-character modulus text. Slots
// that this program writes are fingerprinted over the public-key blob and never match; the
// scan finds only slots prepared in that form by another writer. It shows no messages: a file
// that is too short, has no magic or claims more blocks than it holds simply has no such slot.
//
// The unwrap (C^d mod n over the 128 bytes at slot offset 16, read most significant byte
// first) is UnwrapModulusSlot.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/container/SlotRecord.h"

namespace sorvane {

struct ModulusSlotScan {
  bool found = false;
  uint32_t blockIndex = 0;
  SlotRecord record;  // the matching block as stored
  // Trailer offset 32 is 1 (only looked at when no slot was found and the magic is right):
  // the reader is to be told that opening is not permitted.
  bool openingRestricted = false;
  // The body length confirmed from the end of the file; nullopt when the layout does not
  // confirm one (the caller then treats the file as damaged instead of deciphering).
  std::optional<uint64_t> bodyLength;
};

// Hex text of a number stored least significant byte first: the bytes from the last to the
// first, each as two lowercase digits (128 bytes give 256 characters).
std::string HexTextFromLittleEndian(const uint8_t* bytes, size_t size);

// The fingerprint that names a slot prepared for a modulus text.
uint64_t ModulusTextFingerprint(const std::string& modulusHexText);

ModulusSlotScan ScanForModulusSlot(const std::filesystem::path& container,
                                   const std::string& modulusHexText);

// The session key of a slot found by the scan: the first 32 bytes of C^d mod n, as eight
// little-endian words. No padding is checked (there is none to check). False, with the key
// words zeroed, when a text is not hex or the modulus is unusable.
bool UnwrapModulusSlot(const SlotRecord& record, const std::string& modulusHexText,
                       const std::string& exponentHexText, uint32_t (&sessionKey)[8]);

}  // namespace sorvane
