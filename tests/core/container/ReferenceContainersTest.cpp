// Stored reference containers (data/reference): each is opened by the decryption job and read
// field by field, and made again from the same inputs by the encryption job, so that a change
// of the container format fails here even when the writer and the reader change together.
// The expected values (data/reference/reference_containers.vec) were checked against the
// container layout with an independent model, not taken from the program.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/container/ContainerLayout.h"
#include "core/container/SessionKey.h"
#include "core/crypto/StreamCipher.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/JobsFixture.h"
#include "tests/support/FixedRandom.h"
#include "tests/support/VectorFile.h"

namespace sorvane::test {
namespace {

const std::filesystem::path kReference = std::filesystem::path(SORVANE_TEST_DATA) / "reference";

std::vector<VectorCase> ReferenceContainers() {
  return CasesOf(ReadVectorFile(kReference / "reference_containers.vec"), "Container");
}

// A key pair of the reference folder: <name>.vpub and <name>Private.vpri.
User StoredUser(const std::string& name, const std::string& mail = std::string()) {
  return User{name, mail, kReference / (name + ".vpub"), kReference / (name + "Private.vpri")};
}

User SenderOf(const VectorCase& c) { return StoredUser(c.Text("Sender"), c.Text("SenderMail")); }

std::vector<std::filesystem::path> RecipientsOf(const VectorCase& c) {
  std::vector<std::filesystem::path> keys;
  const std::string& text = c.Text("Recipients");
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) keys.push_back(kReference / text.substr(at, end - at));
    at = end + 1;
  }
  return keys;
}

std::string TimeText(const SYSTEMTIME& t) {
  if (t.IsZero()) return "zero";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// A zero-terminated text of at most size bytes.
std::string FieldText(const uint8_t* field, size_t size) {
  size_t length = 0;
  while (length < size && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " ; ") + part;
  return text;
}

// The history block of a container deciphered here, by the layout: A, E, A addressees of 80
// bytes ("name <mail>", joined by " ; "), E entries of 25 bytes ("time index code", joined by
// " ; "), zero padding to the end of the H blocks.
struct StoredHistory {
  std::string addressees;
  std::string entries;
};

StoredHistory HistoryOf(const std::filesystem::path& container, const OpenedSlot& slot) {
  StoredHistory history;
  const std::vector<uint8_t> bytes = ReadAll(container);
  const ContainerLayout& layout = slot.layout;
  std::vector<uint8_t> block(bytes.begin() + static_cast<long>(layout.historyOffset),
                             bytes.begin() + static_cast<long>(layout.trailerOffset));
  EXPECT_EQ(block.size(), ContainerLayout::kBlockSize * layout.historyBlockCount);
  CStreamCipher cipher;
  SetSessionKey(cipher, slot.plain.SessionKey());
  cipher.CryptBuffer(block.data(), static_cast<int32_t>(block.size()), block.data());
  if (block.size() < 8) {
    ADD_FAILURE() << "no history block";
    return history;
  }
  const uint32_t addressees = LoadU32(block.data()), entries = LoadU32(block.data() + 4);
  const size_t used = 8 + 80 * size_t{addressees} + 25 * size_t{entries};
  if (used >= block.size()) {
    ADD_FAILURE() << "the block holds no padding byte after " << used << " bytes";
    return history;
  }
  std::vector<std::string> names, lines;
  for (uint32_t a = 0; a < addressees; ++a) {
    const uint8_t* entry = block.data() + 8 + 80 * a;
    names.push_back(FieldText(entry, 20) + " <" + FieldText(entry + 20, 60) + ">");
  }
  for (uint32_t e = 0; e < entries; ++e) {
    const uint8_t* entry = block.data() + 8 + 80 * addressees + 25 * e;
    lines.push_back(TimeText(SYSTEMTIME::Load(entry)) + " " + std::to_string(LoadU32(entry + 16)) +
                    " " + std::to_string(LoadU32(entry + 20)));
    EXPECT_EQ(entry[24], 1) << "valid flag";
  }
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + static_cast<long>(used), block.end()),
            std::vector<uint8_t>(block.size() - used, 0))
      << "padding";
  EXPECT_EQ(layout.historyBlockCount, used / ContainerLayout::kBlockSize + 1) << "block count";
  history.addressees = Joined(names);
  history.entries = Joined(lines);
  return history;
}

// Changes the working folder for its lifetime: the job then sees the input as a bare file name,
// as when the reference containers were made (the input path enters the session key).
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

class ReferenceContainersTest : public JobsTest {};

TEST_F(ReferenceContainersTest, TrailerSlotSenderBlockAndHistoryReadAsRecorded) {
  for (const VectorCase& c : ReferenceContainers()) {
    SCOPED_TRACE(c.Source());
    const std::filesystem::path container = kReference / c.Text("Container");
    ContainerLayout layout;
    ASSERT_EQ(ReadContainerLayout(container, layout), ContainerCheck::Ok);
    EXPECT_EQ(layout.fileSize, c.Number("Size"));
    EXPECT_EQ(layout.bodyLength, c.Number("BodyLength"));
    EXPECT_EQ(layout.formatFlags, c.Hex64("Flags"));
    EXPECT_EQ(layout.slotCount, c.Number("Slots"));
    EXPECT_EQ(layout.historyBlockCount, c.Number("HistoryBlocks"));

    const OpenedSlot slot = OpenSlotAs(container, StoredUser(c.Text("Reader")));
    EXPECT_EQ(slot.index, c.Number("ReaderSlot"));
    EXPECT_EQ(slot.plain.FileName(), c.Text("Plaintext"));
    EXPECT_EQ(slot.plain.FormatWord(), SlotRecord::kFormatWordWritten);
    EXPECT_EQ(HexText(slot.plain.RecipientDigest().bytes.data(), KeyIdentityDigest::kSize),
              c.Text("RecipientDigest"));
    EXPECT_EQ(TimeText(slot.plain.CreationTime()), c.Text("Created"));
    EXPECT_EQ(slot.plain.LimitSeconds(), c.Number("Limit"));
    EXPECT_EQ(HexText(slot.plain.SenderDigest().bytes.data(), KeyIdentityDigest::kSize),
              c.Text("SenderDigest"));
    EXPECT_EQ(TimeText(slot.plain.LimitBaseTime()), c.Text("LimitBase"));
    EXPECT_EQ(slot.plain.Counter(), c.Number("Counter"));
    EXPECT_EQ(slot.plain.SenderKeyTag(), c.Hex64("SenderKeyTag"));

    const std::vector<uint8_t> bytes = ReadAll(container);
    if (c.Number("SenderBlock") == 1) {
      // After the 80 enciphered bytes: the sender's public-key file, copied as it is.
      const std::vector<uint8_t> keyFile = ReadAll(SenderOf(c).publicKey);
      const auto copy = bytes.begin() + static_cast<long>(layout.bodyLength + 80);
      EXPECT_EQ(std::vector<uint8_t>(copy, copy + static_cast<long>(keyFile.size())), keyFile);
    }
    if (c.Has("Addressees")) {
      const StoredHistory history = HistoryOf(container, slot);
      EXPECT_EQ(history.addressees, c.Text("Addressees"));
      EXPECT_EQ(history.entries, c.Text("Entries"));
    }
  }
}

TEST_F(ReferenceContainersTest, DecryptionJobRestoresPlaintextAndSender) {
  clock_.SetLocal(2026, 1, 15, 13, 0, 0);  // an hour after the containers were made
  int run = 0;
  for (const VectorCase& c : ReferenceContainers()) {
    SCOPED_TRACE(c.Source());
    // A copy: the decryption writes the limit start and the history entry into the container.
    const std::filesystem::path folder = dir_ / ("run" + std::to_string(++run));
    std::filesystem::create_directories(folder / "out");
    const std::filesystem::path container = folder / c.Text("Container");
    std::filesystem::copy_file(kReference / c.Text("Container"), container);

    const User reader = StoredUser(c.Text("Reader"));
    DecryptionRequest request = RequestAs(reader, {container});
    request.destinationFolder = folder / "out";
    request.directMode = true;  // records the decryption in the history
    const DecryptionResult result = Decrypt(request);
    ASSERT_EQ(result.doneCount, 1u) << ::testing::PrintToString(ui_.MessageTexts());
    const DecryptedContainer& done = result.containers[0];
    EXPECT_EQ(done.output, folder / "out" / c.Text("Plaintext"));
    EXPECT_EQ(ReadAll(done.output), ReadAll(kReference / c.Text("Plaintext")));
    EXPECT_EQ(done.slotIndex, c.Number("ReaderSlot"));
    EXPECT_EQ(done.hasSender, c.Number("SenderBlock") == 1);
    EXPECT_EQ(done.senderName, c.Has("SenderName") ? c.Text("SenderName") : "");
    EXPECT_EQ(done.senderMail, c.Has("SenderName") ? c.Text("SenderMail") : "");

    const bool limited = c.Number("Limit") != 0;
    EXPECT_EQ(done.firstDecryption, limited && c.Number("LimitFromFirst") == 1);
    EXPECT_EQ(done.historyRecorded, c.Has("Addressees"));
    if (c.Has("Addressees")) {
      // One more entry: now, the reader's slot, code 3 (decrypted).
      const StoredHistory history = HistoryOf(container, OpenSlotAs(container, reader));
      EXPECT_EQ(history.addressees, c.Text("Addressees"));
      EXPECT_EQ(history.entries,
                c.Text("Entries") + " ; 2026-01-15 13:00:00.000 " + c.Text("ReaderSlot") + " 3");
    }
    if (!limited && !c.Has("Addressees")) {
      EXPECT_EQ(ReadAll(container), ReadAll(kReference / c.Text("Container")))
          << "nothing written back";
    }
    if (limited) {
      const OpenedSlot slot = OpenSlotAs(container, reader);
      EXPECT_EQ(slot.plain.Counter(), c.Number("Counter") + 1);
      EXPECT_EQ(TimeText(slot.plain.LimitBaseTime()),
                c.Number("LimitFromFirst") == 1 ? "2026-01-15 13:00:00.000" : c.Text("LimitBase"));
    }
  }
}

// Same clock, same random source, same input name and key files: the new container equals the
// stored one except where the RSA wrap adds its own random padding (slot bytes 16..143) and in
// the creator token (slot bytes 176..179, made from the computer's host name).
TEST_F(ReferenceContainersTest, EncryptingAgainReproducesTheStoredBytes) {
  FixedRandom random(0xA5);
  int run = 0;
  for (const VectorCase& c : ReferenceContainers()) {
    SCOPED_TRACE(c.Source());
    const std::filesystem::path folder = dir_ / ("run" + std::to_string(++run));
    std::filesystem::create_directories(folder);
    const std::string name = c.Text("Plaintext");
    WriteAll(folder / name, ReadAll(kReference / name));

    EncryptionRequest request = RequestFrom(SenderOf(c), {name}, RecipientsOf(c));
    request.limitSeconds = static_cast<uint32_t>(c.Number("Limit"));
    request.limitFromFirstDecryption = c.Number("LimitFromFirst") == 1;
    request.recordHistory = c.Number("History") == 1;
    EncryptionResult result;
    {
      WorkingFolder working(folder);
      result = Encrypt(request);
    }
    ASSERT_EQ(result.encryptedCount, 1u);
    EXPECT_EQ(result.formatFlags, c.Hex64("Flags"));

    const std::vector<uint8_t> stored = ReadAll(kReference / c.Text("Container"));
    const std::vector<uint8_t> made = ReadAll(folder / (name + ".zqf"));
    ASSERT_EQ(made.size(), stored.size());
    ContainerLayout layout;
    ASSERT_EQ(ReadContainerLayout(kReference / c.Text("Container"), layout), ContainerCheck::Ok);
    std::vector<uint64_t> unexpected;
    for (uint64_t offset : DifferingOffsets(stored, made)) {
      const bool inSlots = offset >= layout.areaOffset && offset < layout.historyOffset;
      const uint64_t inRecord = (offset - layout.areaOffset) % SlotRecord::kSize;
      const bool unrepeatable =
          inSlots && ((inRecord >= 16 && inRecord < 144) || (inRecord >= 176 && inRecord < 180));
      if (!unrepeatable) unexpected.push_back(offset);
    }
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " bytes differ, the first at offset "
                                    << (unexpected.empty() ? 0 : unexpected[0]);
  }
}

}  // namespace
}  // namespace sorvane::test
