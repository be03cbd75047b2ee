#pragma once
// The plaintext of a container's history block: the addressee table (one name-and-address
// record per slot) and the dated operations, zero-padded to whole 256-byte blocks.
//
//   u32 A | u32 E | A x 80-byte addressee | E x 25-byte entry | zero padding
//
// H = floor((80A + 25E + 8) / 256) + 1 blocks, so at least one padding byte always follows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/container/ContainerText.h"
#include "platform/SystemTime.h"
#include "texts/Catalogue.h"

namespace sorvane {

// Operation codes of history entries.
namespace history_operation {
inline constexpr int32_t kCreated = 0;
inline constexpr int32_t kUpdated = 1;  // shown when present; nothing adds it
inline constexpr int32_t kViewed = 2;
inline constexpr int32_t kDecrypted = 3;
}  // namespace history_operation

// The text shown for an operation code (HistoryOperationUnknown for codes not listed).
TextId HistoryOperationText(int32_t code);

struct AddresseeEntry {
  static constexpr size_t kSize = NameMailRecord::kSize;
  std::array<uint8_t, kSize> raw{};  // kept as stored, so that rewriting changes no byte

  static AddresseeEntry FromTexts(const std::string& nameUtf8, const std::string& mailUtf8);
  std::string Name() const { return NameMailRecord::LoadName(raw.data()); }
  std::string Mail() const { return NameMailRecord::LoadMail(raw.data()); }
};

// One history entry. On disk 25 bytes without padding.
struct HistoryList {
  static constexpr size_t kStoredSize = 25;
  static constexpr size_t kTimeOffset = 0;
  static constexpr size_t kAddresseeOffset = 16;
  static constexpr size_t kCodeOffset = 20;
  static constexpr size_t kValidOffset = 24;
  static_assert(kTimeOffset + SYSTEMTIME::kSize == kAddresseeOffset, "layout");
  static_assert(kCodeOffset + 4 == kValidOffset && kValidOffset + 1 == kStoredSize, "layout");

  SYSTEMTIME time;
  int32_t addressee = 0;
  int32_t code = 0;
  uint8_t valid = 1;

  void Store(uint8_t* out) const;  // writes kStoredSize bytes
  static HistoryList Load(const uint8_t* in);
};

struct HistoryPlaintext {
  static constexpr size_t kBlockSize = 256;
  static constexpr size_t kAddresseeCountOffset = 0;
  static constexpr size_t kEntryCountOffset = 4;
  static constexpr size_t kAddresseesOffset = 8;

  // H for A addressees and E entries.
  static uint64_t BlockCountFor(uint64_t addressees, uint64_t entries);
  // The plaintext, zero-padded to BlockCountFor(A, E) * 256 bytes.
  static std::vector<uint8_t> Encode(const std::vector<AddresseeEntry>& addressees,
                                     const std::vector<HistoryList>& entries);
  // Parses a deciphered block; false when its counts claim more than the block holds.
  static bool Decode(const uint8_t* plain, size_t size, std::vector<AddresseeEntry>& addressees,
                     std::vector<HistoryList>& entries);
};

}  // namespace sorvane
