#pragma once
// Builds small but complete containers through the container writer pieces, so that readers
// can be tested against files made the way the encryption job makes them. Slots are not
// RSA-wrapped (that needs the provider); their plain block stays where the wrapped block would
// be, which is all the layout and history code ever looks at.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/container/ContainerTrailer.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/container/SlotRecord.h"

namespace sorvane::test {

struct ContainerSpecimen {
  std::vector<uint8_t> body;
  uint32_t recipients = 1;
  std::optional<SenderIdentity> sender;  // sets the sender flag
  std::vector<uint8_t> senderKeyFile;    // public-key file copied after the sender bytes
  std::vector<std::pair<std::string, std::string>> addressees;  // non-empty: with history
  std::string plainName = "report.doc";
};

struct BuiltContainer {
  std::filesystem::path path;
  std::array<uint8_t, 32> sessionKey{};
  std::vector<SlotRecord> plainSlots;  // as built before the tails were enciphered
  uint64_t bodyLength = 0;
};

// Writes the container at path (replacing any file there).
BuiltContainer BuildContainer(const std::filesystem::path& path, const ContainerSpecimen& specimen);

// A public-key file of 152 bytes: length 148 and a blob whose bytes follow a pattern.
std::vector<uint8_t> SamplePublicKeyFile(uint8_t seed);

// The trailer at the end of a file.
ContainerTrailer ReadTrailer(const std::filesystem::path& path);

// Overwrites bytes of a file at offset (negative offsets count from the end).
void PatchFile(const std::filesystem::path& path, int64_t offset,
               const std::vector<uint8_t>& bytes);

}  // namespace sorvane::test
