#pragma once
// Appending the areas that follow the body of a new container. The encryption job writes the
// body with the cipher's whole-stream operation into an output stream, then calls these in
// order: sender block (when the flags say so), slot table, and either the trailer or, with a
// history, CArchiveHistoryMan::WriteNew (which appends history block and trailer).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/container/ContainerTrailer.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/container/SlotRecord.h"

namespace sorvane {

class CStreamCipher;

// Appends the 80 sender bytes enciphered with the body's cipher instance (continuing its
// keystream) and then the sender's public-key file verbatim. The key file must be a u32 length
// L followed by exactly L bytes, L at most SenderIdentity::kMaxKeyBlobLength; false (and
// nothing written) when it is not, false when a write fails.
bool AppendSenderIdentityBlock(std::FILE* out, CStreamCipher& bodyCipher,
                               const SenderIdentity& sender,
                               const std::vector<uint8_t>& publicKeyFile);

// Appends the slot records as stored (wrapped, tails enciphered).
bool AppendSlotTable(std::FILE* out, const std::vector<SlotRecord>& slots);
// Appends count records from a table of count * 256 bytes.
bool AppendSlotTable(std::FILE* out, const uint8_t* records, size_t count);

bool AppendTrailer(std::FILE* out, const ContainerTrailer& trailer);

}  // namespace sorvane
