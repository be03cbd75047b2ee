/*
 * Builds test containers the way the writer lays them out, and offers helpers to read the trailer
 * and patch bytes. BuildContainer stages the body in a side file and enciphers it into the
 * container. The same cipher state then carries on into the optional sender block, followed by the
 * slot table. After that comes either the bare trailer or, when addressees are given, a history
 * block written by CArchiveHistoryMan. The session key returned is the cipher's initial state, so
 * tests can reopen slots and history.
 */
#include "tests/core/container/ContainerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ContainerWriter.h"
#include "core/crypto/StreamCipher.h"
#include "platform/LittleEndian.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {

namespace {

// Closes the handle when a File leaves scope, including when a throw ends BuildContainer early.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::vector<uint8_t> SamplePublicKeyFile(uint8_t seed) {
  std::vector<uint8_t> file(152);
  StoreU32(file.data(), 148);
  // Bytes 4 to 151 follow seed + 7 * i, cut to a byte; for example, seed 0 gives 28 at index 4.
  for (size_t i = 4; i < file.size(); ++i) file[i] = static_cast<uint8_t>(seed + 7 * i);
  return file;
}

BuiltContainer BuildContainer(const std::filesystem::path& path,
                              const ContainerSpecimen& specimen) {
  BuiltContainer built;
  built.path = path;
  const std::filesystem::path plain = path.string() + ".plain";
  WriteAll(plain, specimen.body);

  uint32_t key[8] = {0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978,
                     0x11111111, 0x22222222, 0x33333333, 0x44444444};
  CStreamCipher bodyCipher;
  bodyCipher.SetWordCount(8);
  bodyCipher.SetKey(key);
  uint32_t initial[8];
  bodyCipher.GetInitialState(initial);
  // The session key is the fixed key's initial cipher state, stored word by word, so every build
  // yields the same 32 bytes.
  for (int i = 0; i < 8; ++i) StoreU32(built.sessionKey.data() + 4 * i, initial[i]);

  uint8_t flags = 0;
  if (specimen.sender) flags |= format_flag::kSenderIdentity;
  if (!specimen.addressees.empty()) flags |= format_flag::kHistory;

  {
    File in(std::fopen(plain.c_str(), "rb"));
    File out(std::fopen(path.c_str(), "wb"));
    if (!in || !out) throw std::runtime_error("cannot create the test container");
    // The returned length goes into the trailer, and the cipher state it leaves enciphers the
    // sender block that follows.
    built.bodyLength = bodyCipher.CryptStream(in.get(), out.get());
    if (specimen.sender &&
        !AppendSenderIdentityBlock(out.get(), bodyCipher, *specimen.sender, specimen.senderKeyFile))
      throw std::runtime_error("sender block refused");

    std::vector<SlotRecord> stored;
    for (uint32_t i = 0; i < specimen.recipients; ++i) {
      SlotRecord slot;
      slot.SetSessionKey(built.sessionKey.data());
      slot.SetFileName(specimen.plainName);
      slot.SetFormatWord(SlotRecord::kFormatWordWritten);
      slot.SetKeyFingerprint(0x1000 + i);
      slot.SetPlainFingerprint(0x2000 + i);
      slot.SetCreatorToken(0xC0FFEE);
      slot.SetLimitSeconds(3600 * i);
      slot.SetCounter(0);
      slot.SetSenderKeyTag(0xABCD0000 + i);
      // The copy is kept before CipherTail, so tests compare against readable tails while the file
      // holds enciphered ones.
      built.plainSlots.push_back(slot);
      slot.CipherTail(built.sessionKey.data());
      stored.push_back(slot);
    }
    if (!AppendSlotTable(out.get(), stored)) throw std::runtime_error("slot table not written");
    const ContainerTrailer trailer =
        ContainerTrailer::ForNewContainer(specimen.recipients, built.bodyLength, flags);
    // With addressees, the trailer is handed to the history writer instead of being appended here.
    if (specimen.addressees.empty() && !AppendTrailer(out.get(), trailer))
      throw std::runtime_error("trailer not written");
    if (std::fflush(out.get()) != 0) throw std::runtime_error("flush failed");
    // Closing here puts every byte on disk before WriteNew reopens the path.
    out.reset();

    if (!specimen.addressees.empty()) {
      CArchiveHistoryMan history;
      std::vector<AddresseeEntry> table;
      for (const auto& [name, mail] : specimen.addressees)
        table.push_back(AddresseeEntry::FromTexts(name, mail));
      history.SetAddressees(table);
      // Reads the first slot, so a history build needs at least one recipient.
      history.SetContainer(trailer, built.plainSlots[0]);
      if (history.WriteNew(path) != CArchiveHistoryMan::kSaveOk)
        throw std::runtime_error("history not written");
    }
  }
  bodyCipher.Clear(false);
  std::filesystem::remove(plain);
  return built;
}

ContainerTrailer ReadTrailer(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  if (bytes.size() < ContainerTrailer::kSize) throw std::runtime_error("no trailer");
  return ContainerTrailer::Load(bytes.data() + bytes.size() - ContainerTrailer::kSize);
}

void PatchFile(const std::filesystem::path& path, int64_t offset,
               const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> data = ReadAll(path);
  // A negative offset counts from the end: in a 1000-byte file, -48 patches from byte 952.
  const int64_t at = offset < 0 ? static_cast<int64_t>(data.size()) + offset : offset;
  if (at < 0 || static_cast<uint64_t>(at) + bytes.size() > data.size())
    throw std::runtime_error("patch outside the file");
  std::copy(bytes.begin(), bytes.end(), data.begin() + at);
  WriteAll(path, data);
}

}  // namespace sorvane::test
