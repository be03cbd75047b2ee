/*
 * Converts a container's history data between the in-memory structs and the byte layout of the
 * history block's plaintext. Encode sizes a zero-filled buffer with BlockCountFor, writes the two
 * counts, copies each addressee record byte for byte and lets HistoryList::Store write each entry.
 * Decode reads the same layout back, after checking that the stored counts fit in the given size.
 * HistoryOperationText maps an entry's operation code to the catalogue text that is shown for it.
 */
#include "core/container/HistoryBlock.h"

#include <algorithm>

#include "platform/LittleEndian.h"

namespace sorvane {

TextId HistoryOperationText(int32_t code) {
  switch (code) {
    case history_operation::kCreated:
      return TextId::HistoryOperationCreated;
    case history_operation::kUpdated:
      return TextId::HistoryOperationUpdated;
    case history_operation::kViewed:
      return TextId::HistoryOperationViewed;
    case history_operation::kDecrypted:
      return TextId::HistoryOperationDecrypted;
    default:
      return TextId::HistoryOperationUnknown;
  }
}

AddresseeEntry AddresseeEntry::FromTexts(const std::string& nameUtf8, const std::string& mailUtf8) {
  AddresseeEntry e;
  NameMailRecord::Store(e.raw.data(), nameUtf8, mailUtf8);
  return e;
}

// Each field goes to its fixed offset with no padding between fields, so an entry takes exactly
// kStoredSize bytes; Load reads the same offsets back.
void HistoryList::Store(uint8_t* out) const {
  time.Store(out + kTimeOffset);
  StoreI32(out + kAddresseeOffset, addressee);
  StoreI32(out + kCodeOffset, code);
  out[kValidOffset] = valid;
}

HistoryList HistoryList::Load(const uint8_t* in) {
  HistoryList e;
  e.time = SYSTEMTIME::Load(in + kTimeOffset);
  e.addressee = LoadI32(in + kAddresseeOffset);
  e.code = LoadI32(in + kCodeOffset);
  e.valid = in[kValidOffset];
  return e;
}

// Integer division, then one more block. Example: A = 1 and E = 7 give 80 + 175 + 8 = 263, 263 /
// 256 = 1, plus 1 makes 2 blocks (512 bytes).
uint64_t HistoryPlaintext::BlockCountFor(uint64_t addressees, uint64_t entries) {
  return (AddresseeEntry::kSize * addressees + HistoryList::kStoredSize * entries +
          kAddresseesOffset) /
             kBlockSize +
         1;
}

std::vector<uint8_t> HistoryPlaintext::Encode(const std::vector<AddresseeEntry>& addressees,
                                              const std::vector<HistoryList>& entries) {
  const uint64_t blocks = BlockCountFor(addressees.size(), entries.size());
  // The buffer is zero-filled, so every byte after the last entry stays zero as padding.
  std::vector<uint8_t> plain(static_cast<size_t>(blocks * kBlockSize), 0);
  StoreU32(plain.data() + kAddresseeCountOffset, static_cast<uint32_t>(addressees.size()));
  StoreU32(plain.data() + kEntryCountOffset, static_cast<uint32_t>(entries.size()));
  uint8_t* p = plain.data() + kAddresseesOffset;
  for (const AddresseeEntry& a : addressees) {
    std::copy(a.raw.begin(), a.raw.end(), p);
    p += AddresseeEntry::kSize;
  }
  for (const HistoryList& e : entries) {
    e.Store(p);
    p += HistoryList::kStoredSize;
  }
  return plain;
}

bool HistoryPlaintext::Decode(const uint8_t* plain, size_t size,
                              std::vector<AddresseeEntry>& addressees,
                              std::vector<HistoryList>& entries) {
  // Both outputs are cleared first, so a false return leaves them empty.
  addressees.clear();
  entries.clear();
  if (size < kAddresseesOffset) return false;
  // The counts are widened to 64 bits, so the size check below cannot overflow even for counts of
  // 2^32 - 1.
  const uint64_t a = LoadU32(plain + kAddresseeCountOffset);
  const uint64_t e = LoadU32(plain + kEntryCountOffset);
  const uint64_t needed =
      kAddresseesOffset + AddresseeEntry::kSize * a + HistoryList::kStoredSize * e;
  if (needed > size) return false;
  addressees.resize(static_cast<size_t>(a));
  const uint8_t* p = plain + kAddresseesOffset;
  for (AddresseeEntry& entry : addressees) {
    std::copy(p, p + AddresseeEntry::kSize, entry.raw.begin());
    p += AddresseeEntry::kSize;
  }
  // The entries are reserved only after the size check has passed, so a bogus count cannot make
  // the vector allocate more than the block holds.
  entries.reserve(static_cast<size_t>(e));
  for (uint64_t i = 0; i < e; ++i) {
    entries.push_back(HistoryList::Load(p));
    p += HistoryList::kStoredSize;
  }
  return true;
}

}  // namespace sorvane
