/*
 * Gives the container job tests their key holders, forged auth keys and a way to look inside a
 * container as one reader. The users come from a single `SharedUsers` built on first use inside
 * its own temporary folder, so every test in the process sees the same key files. `OpenSlotAs` and
 * `RewriteStoredName` take the same path: read the layout, load the slot blocks into a
 * `CSlotTable`, and find the reader's slot with the key from `OwnKeysOf`. The `JobsTest` members
 * build requests from a `User` and run a fresh job on the fixture's `ui_` for each call.
 */
#include "tests/core/container/JobsFixture.h"

#include <algorithm>
#include <stdexcept>

#include "core/container/ContainerFile.h"
#include "core/container/OwnKeys.h"
#include "core/crypto/KeyPairMaker.h"
#include "core/crypto/ProviderKey.h"
#include "core/crypto/SlotTable.h"
#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/AuthRecord.h"
#include "core/keystore/KeyIdentityDigest.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"

namespace sorvane::test {
namespace {

// Alice, Bob and Carol each get a newly generated key pair. The impostor is made from Bob's files.
struct SharedUsers {
  TempDir folder;
  User alice, bob, carol, impostor;

  // The constructor throws on the first key pair that cannot be made, so a failure shows up at the
  // first call to `Users()`.
  SharedUsers() {
    alice = Make("Alice", "alice@example.jp");
    bob = Make("Bob", "bob@example.jp");
    carol = Make("Carol", "carol@example.jp");
    // Same key blob as Bob, another private-key file.
    impostor = User{"Dave", "dave@example.jp", folder / "impostor" / "Bob.vpub",
                    folder / "impostor" / "BobPrivate.vpri"};
    std::filesystem::create_directories(folder / "impostor");
    std::filesystem::copy_file(bob.publicKey, impostor.publicKey);
    std::vector<uint8_t> privateFile = ReadAll(bob.privateKey);
    // XOR with 0x5A changes each of the last 48 bytes of Bob's private-key file. The rest of the
    // file is kept as it was.
    for (size_t i = privateFile.size() - 48; i < privateFile.size(); ++i) privateFile[i] ^= 0x5A;
    WriteAll(impostor.privateKey, privateFile);
  }

  User Make(const std::string& name, const std::string& mail) {
    CKeyPairMaker maker;
    User user{name, mail, folder / (name + ".vpub"), folder / (name + "Private.vpri")};
    if (!maker.GenerateKeyPair() || !maker.ExportPublicKey(user.publicKey) ||
        !maker.ExportPrivateKey(user.privateKey))
      throw std::runtime_error("could not make the key pair of " + name);
    return user;
  }
};

// This is a function-local static, so it is built once, on the first call. Its folder and keys
// then last until the process exits.
SharedUsers& Users() {
  static SharedUsers users;
  return users;
}

// The key file starts with a little-endian 32-bit length, followed by the blob. For example, a
// length of 10 returns bytes 4 through 13.
std::vector<uint8_t> BlobOf(const std::filesystem::path& keyFile) {
  const std::vector<uint8_t> bytes = ReadAll(keyFile);
  const uint32_t length = LoadU32(bytes.data());
  return std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + length);
}

}  // namespace

const User& Alice() { return Users().alice; }
const User& Bob() { return Users().bob; }
const User& Carol() { return Users().carol; }
const User& BobImpostor() { return Users().impostor; }

// Produces an auth key file in which `certifier` vouches for `certified`. The record carries the
// certifier's identity digest, name, mail and the current clock time, and it is enciphered to the
// certified user's public key.
std::filesystem::path MakeAuthKey(const User& certifier, const User& certified,
                                  const std::filesystem::path& folder) {
  AuthRecord record;
  const auto digest = KeyIdentityDigest::FromPrivateKeyFile(certifier.privateKey);
  if (!digest) throw std::runtime_error("no identity digest");
  std::copy(digest->bytes.begin(), digest->bytes.end(), record.digest.begin());
  record.name = certifier.name;
  record.mail = certifier.mail;
  record.created = CurrentClock().LocalNow();
  record.issuerCode = AuthRecord::kIssuerAuthenticate;
  uint8_t plain[AuthRecord::kSize];
  record.Store(plain);

  CProviderKey key;
  std::vector<uint8_t> block;
  // The record must encipher into exactly 128 bytes. The file image, made of the certifier's blob
  // plus that block, must come to exactly 284 bytes; any other size throws.
  if (!key.ImportKeyFile(certified.publicKey) || !key.EncryptBlock(plain, sizeof plain, block) ||
      block.size() != 128)
    throw std::runtime_error("could not encrypt the auth record");
  const std::vector<uint8_t> image = AuthKeyFileImage(BlobOf(certifier.publicKey), block);
  if (image.size() != 284) throw std::runtime_error("auth key image");
  // The file is named with the certified name, then "))", then the certifier name, then
  // "-auth.vpub". For example, Bob certified by Alice gives "Bob))Alice-auth.vpub".
  const std::filesystem::path path =
      folder / (certified.name + "))" + certifier.name + "-auth.vpub");
  WriteAll(path, image);
  return path;
}

// Uses `EXPECT` rather than `ASSERT` because gtest's fatal assertions can only be used in
// functions that return void.
OwnKeys OwnKeysOf(const User& user) {
  OwnKeys own;
  own.publicKeyPath = user.publicKey;
  own.privateKeyPath = user.privateKey;
  EXPECT_TRUE(OwnKeys::ReadKeyFile(own.publicKeyPath, own.publicKeyFile));
  EXPECT_TRUE(OwnKeys::ReadKeyFile(own.privateKeyPath, own.privateKeyFile));
  return own;
}

// If the reader has no slot, `out` is returned with only its layout filled in. The failure has
// already been recorded by `EXPECT_GE`.
OpenedSlot OpenSlotAs(const std::filesystem::path& container, const User& reader) {
  OpenedSlot out;
  CContainerFile file;
  EXPECT_TRUE(file.Open(container, CContainerFile::Mode::Read));
  EXPECT_EQ(ReadContainerLayout(file, out.layout), ContainerCheck::Ok);
  std::vector<uint8_t> blocks;
  // Reads `slotCount` blocks starting at block 0, which is where the slot records begin in this
  // layout.
  EXPECT_TRUE(ReadBlocks(file, out.layout, 0, out.layout.slotCount, blocks));
  CSlotTable table;
  EXPECT_EQ(
      table.LoadSlots(static_cast<int32_t>(out.layout.slotCount), blocks.data(), blocks.size()), 1);
  const OwnKeys own = OwnKeysOf(reader);
  CryptoResult prepared;
  const COwnSlotKey& slotKey = own.SlotKey(prepared);
  EXPECT_TRUE(prepared);
  int32_t index = CSlotTable::kNotFound;
  EXPECT_TRUE(table.OpenOwnSlot(slotKey, index));
  EXPECT_GE(index, 0) << "no slot for " << reader.name;
  if (index < 0) return out;
  uint8_t key[32];
  // The 32 bytes at offsets 16 to 47 of the opened slot are copied out first, then used as the key
  // for `CipherSlotTail` on that same slot.
  std::copy(table.GetSlot(index) + 16, table.GetSlot(index) + 48, key);
  table.CipherSlotTail(static_cast<uint32_t>(index), key);
  out.index = static_cast<uint32_t>(index);
  out.plain = SlotRecord(table.GetSlot(index));
  return out;
}

// Replaces the file name stored in the reader's slot and writes the slot back to the container in
// place. Nothing else in the file is touched.
void RewriteStoredName(const std::filesystem::path& container, const User& reader,
                       const std::string& rawName) {
  CContainerFile file;
  ASSERT_TRUE(file.Open(container, CContainerFile::Mode::ReadWrite));
  ContainerLayout layout;
  ASSERT_EQ(ReadContainerLayout(file, layout), ContainerCheck::Ok);
  std::vector<uint8_t> blocks;
  ASSERT_TRUE(ReadBlocks(file, layout, 0, layout.slotCount, blocks));
  CSlotTable table;
  ASSERT_EQ(table.LoadSlots(static_cast<int32_t>(layout.slotCount), blocks.data(), blocks.size()),
            1);
  const OwnKeys own = OwnKeysOf(reader);
  CryptoResult prepared;
  const COwnSlotKey& slotKey = own.SlotKey(prepared);
  ASSERT_TRUE(prepared);
  int32_t index = CSlotTable::kNotFound;
  ASSERT_TRUE(table.OpenOwnSlot(slotKey, index));
  ASSERT_GE(index, 0);
  uint8_t* record = table.GetSlot(index);
  // The whole field is cleared first, so a shorter name leaves zeros after it. A name of
  // `kFileNameSize` bytes or more is cut to exactly the field size and has no terminator.
  std::fill(record + SlotRecord::kFileNameOffset,
            record + SlotRecord::kFileNameOffset + SlotRecord::kFileNameSize, 0);
  std::copy(rawName.begin(),
            rawName.begin() + std::min<size_t>(rawName.size(), SlotRecord::kFileNameSize),
            record + SlotRecord::kFileNameOffset);
  // The slot is wrapped again for the reader's own public blob before it is written, so
  // `OpenSlotAs` can still find it afterwards.
  ASSERT_TRUE(table.WrapSlot(static_cast<uint32_t>(index), BlobOf(reader.publicKey)));
  ASSERT_TRUE(
      file.WriteAt(layout.BlockOffset(static_cast<uint32_t>(index)), record, SlotRecord::kSize));
}

// Sorted because `directory_iterator` gives no fixed order. Tests can then compare against a
// literal list.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Compares only up to the shorter length. A size mismatch is reported as a test failure, but the
// offsets found so far are still returned.
std::vector<uint64_t> DifferingOffsets(const std::vector<uint8_t>& a,
                                       const std::vector<uint8_t>& b) {
  std::vector<uint64_t> offsets;
  EXPECT_EQ(a.size(), b.size());
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) offsets.push_back(i);
  return offsets;
}

// Gives the same bytes for the same seed and size. The seed is offset by one before the multiply,
// so seed 0 does not start the generator at zero.
std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 0x9E3779B9u * (seed + 1u);
  for (size_t i = 0; i < size; ++i) {
    // This is a 32-bit linear congruential step that wraps at 2^32. Only the top byte is kept,
    // because the low bits of such a generator repeat with short periods.
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::filesystem::path JobsTest::WriteInput(const std::string& name,
                                           const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = dir_ / name;
  // Creating the parent folders lets a test pass names with subfolders, such as "a/b.txt".
  std::filesystem::create_directories(path.parent_path());
  WriteAll(path, bytes);
  return path;
}

// Prompts are on, each recipient key is read from its file, and the sender's own key pair, name
// and mail go into the request.
EncryptionRequest JobsTest::RequestFrom(const User& sender,
                                        std::vector<std::filesystem::path> inputs,
                                        const std::vector<std::filesystem::path>& recipients) {
  EncryptionRequest request;
  request.promptsOn = true;
  request.inputs = std::move(inputs);
  for (const auto& r : recipients) request.recipients.push_back(RecipientKey::FromFile(r));
  request.ownPublicKey = sender.publicKey;
  request.ownPrivateKey = sender.privateKey;
  request.ownName = sender.name;
  request.ownMail = sender.mail;
  return request;
}

// Each call builds a new job on the shared `ui_`, so no job state carries over between runs.
EncryptionResult JobsTest::Encrypt(const EncryptionRequest& request) {
  CEncryptionJob job(ui_);
  return job.Run(request);
}

DecryptionRequest JobsTest::RequestAs(const User& reader,
                                      std::vector<std::filesystem::path> containers) {
  DecryptionRequest request;
  request.containers = std::move(containers);
  request.publicKeyFile = reader.publicKey;
  request.privateKeyFile = reader.privateKey;
  // Stored names are kept, so the tests see the names recorded in each container.
  request.keepStoredNames = true;
  return request;
}

DecryptionResult JobsTest::Decrypt(const DecryptionRequest& request) {
  CDecryptionJob job(ui_);
  return job.Run(request);
}

}  // namespace sorvane::test
