// Key pair files written by CKeyPairMaker and the blob <-> key conversion, checked against the
// documented layout and against OpenSSL itself.

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "core/crypto/KeyBlob.h"
#include "core/crypto/KeyPairMaker.h"
#include "core/crypto/ProviderKey.h"
#include "core/keystore/CryptoReport.h"
#include "platform/LittleEndian.h"
#include "tests/core/crypto/ProviderTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::PlainKeyFromBlob;
using test::ReadAll;
using test::RecordingUserInterface;
using test::TempDir;
using test::WriteAll;

// Reads the modulus through OpenSSL's parameter interface and writes it as 128 bytes, least
// significant byte first, which is the order the blob stores it in. That lets callers compare it
// directly with the bytes after the 20-byte blob header. EXPECT rather than ASSERT is used here
// because gtest's ASSERT macros only work in functions that return void.
std::vector<uint8_t> ModulusOf(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n), 1);
  std::vector<uint8_t> bytes(128);
  // BN_bn2lebinpad returns 128 when the number fits and pads short values with zero bytes at the
  // top end. It returns -1 if the number is longer than 128 bytes.
  EXPECT_EQ(BN_bn2lebinpad(n, bytes.data(), 128), 128);
  BN_free(n);
  return bytes;
}

TEST(KeyPairFiles, LayoutOfBothFiles) {
  // The fake clock fixes the local time, so the creation record checked near the end of the test
  // has known values.
  test::FakeClock clock(2026, 3, 4, 5, 6, 7);
  TempDir dir;
  CKeyPairMaker maker;
  ASSERT_TRUE(maker.GenerateKeyPair());
  ASSERT_TRUE(maker.ExportPublicKey(dir / "k.vpub"));
  ASSERT_TRUE(maker.ExportPrivateKey(dir / "kPrivate.vpri"));

  const std::vector<uint8_t> pub = ReadAll(dir / "k.vpub");
  const std::vector<uint8_t> pri = ReadAll(dir / "kPrivate.vpri");
  // 152 is the 4-byte length word plus the 148-byte public blob (20 header bytes and a 128-byte
  // modulus). 648 is the 4-byte length word, the 596-byte private blob (20 + 128 + 5 × 64 + 128),
  // a 16-byte time at offset 600 and 32 digest bytes at offset 616.
  ASSERT_EQ(pub.size(), 152u);
  ASSERT_EQ(pri.size(), 648u);

  // Public file: length word, then BLOBHEADER and RSAPUBKEY.
  const uint8_t pubHeader[] = {148, 0,   0,   0,   6, 2, 0, 0, 0x00, 0xA4, 0, 0,
                               'R', 'S', 'A', '1', 0, 4, 0, 0, 1,    0,    1, 0};
  // These 24 bytes cover the 4-byte length word and the 20-byte blob header. The modulus therefore
  // starts at file offset 24, which is blob offset 20.
  EXPECT_EQ(0, std::memcmp(pub.data(), pubHeader, sizeof pubHeader));
  // Private file: length word 596, type 7, "RSA2", the same bit length and exponent.
  const uint8_t priHeader[] = {0x54, 2,   0,   0,   7, 2, 0, 0, 0x00, 0xA4, 0, 0,
                               'R',  'S', 'A', '2', 0, 4, 0, 0, 1,    0,    1, 0};
  EXPECT_EQ(0, std::memcmp(pri.data(), priHeader, sizeof priHeader));
  // Same modulus at file offset 24 in both; the top byte of a 1024-bit modulus is not zero.
  EXPECT_EQ(0, std::memcmp(pub.data() + 24, pri.data() + 24, 128));
  // The modulus is stored least significant byte first, so byte 24 + 127 is its most significant
  // byte. A zero there would mean the modulus is shorter than 1024 bits.
  EXPECT_NE(pub[24 + 127], 0);

  // Private exponent at file offset 472: d * e = 1 modulo lcm(p-1, q-1), checked through
  // OpenSSL's own view of the key.
  test::PlainKey key = PlainKeyFromBlob(test::BlobOf(dir / "kPrivate.vpri"));
  BIGNUM* d = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_D, &d), 1);
  std::vector<uint8_t> dBytes(128);
  ASSERT_EQ(BN_bn2lebinpad(d, dBytes.data(), 128), 128);
  // BN_clear_free wipes the private exponent's memory before freeing it.
  BN_clear_free(d);
  EXPECT_EQ(0, std::memcmp(pri.data() + 472, dBytes.data(), 128));

  // Creation record: the local time of writing, then SHA-512("1000")[16..47] (tick 1000).
  const SYSTEMTIME written = SYSTEMTIME::Load(pri.data() + 600);
  EXPECT_EQ(written.wYear, 2026);
  EXPECT_EQ(written.wMonth, 3);
  EXPECT_EQ(written.wDay, 4);
  EXPECT_EQ(written.wHour, 5);
  EXPECT_EQ(written.wMinute, 6);
  EXPECT_EQ(written.wSecond, 7);
  // Days of the week are counted from Sunday as 0, so Wednesday is 3.
  EXPECT_EQ(written.wDayOfWeek, 3);  // 2026-03-04 is a Wednesday
  uint8_t digest[64];
  // The input is the four ASCII characters without a terminator. Digest bytes 16 to 47 are
  // expected at file offsets 616 to 647, the last 32 bytes of the 648-byte file.
  SHA512(reinterpret_cast<const unsigned char*>("1000"), 4, digest);
  EXPECT_EQ(0, std::memcmp(pri.data() + 616, digest + 16, 32));

  // Permissions: the private file is for its owner only.
  struct stat info {};
  ASSERT_EQ(::stat((dir / "kPrivate.vpri").c_str(), &info), 0);
  // Masking with 077 keeps only the group and other permission bits. Zero means nobody but the
  // owner may read, write or execute the file.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(KeyPairFiles, BlobsPassOpenSslsOwnCheck) {
  const std::vector<uint8_t> pubBlob = test::BlobOf(test::AliceKeys().publicFile);
  const std::vector<uint8_t> priBlob = test::BlobOf(test::AliceKeys().privateFile);
  test::PlainKey plain = PlainKeyFromBlob(priBlob);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, plain.get(), nullptr);
  // EVP_PKEY_check checks that the private parts of the key built from the blob agree with each
  // other and with the modulus.
  EXPECT_EQ(EVP_PKEY_check(ctx), 1) << "OpenSSL rejects the private blob's key";
  EVP_PKEY_CTX_free(ctx);
  // From offset 20 to the end, the public blob is the 128-byte modulus, in the same byte order
  // that ModulusOf produces.
  EXPECT_EQ(ModulusOf(plain.get()), std::vector<uint8_t>(pubBlob.begin() + 20, pubBlob.end()));

  // Our own conversion gives the same keys, and converts them back to the same bytes.
  CryptoResult error;
  EvpPkeyPtr ours = KeyFromBlob(priBlob.data(), priBlob.size(), error);
  ASSERT_TRUE(ours) << error.SystemText();
  // A CryptoResult tests true on success, so a good import leaves it true. Refusals make it false,
  // as in RefusesMalformedBlobs.
  EXPECT_TRUE(error);
  EXPECT_EQ(EVP_PKEY_eq(ours.get(), plain.get()), 1);
  SecureBuffer again;
  ASSERT_TRUE(ExportPrivateKeyBlob(ours.get(), again, error)) << error.SystemText();
  // Converting back must give exactly the file's bytes, which checks the position and zero padding
  // of every field in both directions.
  EXPECT_EQ(std::vector<uint8_t>(again.data(), again.data() + again.size()), priBlob);
  std::vector<uint8_t> pubAgain;
  ASSERT_TRUE(ExportPublicKeyBlob(ours.get(), pubAgain, error)) << error.SystemText();
  EXPECT_EQ(pubAgain, pubBlob);

  // A public key has no private blob.
  EvpPkeyPtr publicOnly = KeyFromBlob(pubBlob.data(), pubBlob.size(), error);
  ASSERT_TRUE(publicOnly) << error.SystemText();
  // Only the public half was imported, so the private export is refused with KeyNotExportable. The
  // buffer `again` is simply reused here.
  EXPECT_FALSE(ExportPrivateKeyBlob(publicOnly.get(), again, error));
  EXPECT_EQ(error.Code(), CryptoFailure::KeyNotExportable);
}

TEST(KeyPairFiles, ExportWithoutKeyIsReportedAndWritesNothing) {
  TempDir dir;
  RecordingUserInterface ui;
  CKeyPairMaker maker;
  // No key pair was generated before these calls, so both exports fail. Each failure is reported
  // once, and each report shows the no-key text alone.
  ReportCryptoFailure(ui, maker.ExportPublicKey(dir / "none.vpub"));
  ReportCryptoFailure(ui, maker.ExportPrivateKey(dir / "nonePrivate.vpri"));
  // The key pair maker's failures are shown as the text alone.
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>(2, Tr(TextId::CryptoNoKey)));
  // The empty folder shows that a failed export creates no file at all, not even an empty one.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(KeyPairFiles, UnwritableFolderIsReportedWithoutLeftovers) {
  TempDir dir;
  RecordingUserInterface ui;
  CKeyPairMaker maker;
  ASSERT_TRUE(maker.GenerateKeyPair());
  // The missing subfolder makes the open fail with ENOENT. The result carries both the failure
  // code and the system's text for it.
  const CryptoResult written = maker.ExportPublicKey(dir / "missing" / "k.vpub");
  EXPECT_EQ(written.Code(), CryptoFailure::KeyFileWriteFailed);
  EXPECT_EQ(written.SystemText(), std::strerror(ENOENT));
  ReportCryptoFailure(ui, written);
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string file = (dir / "missing" / "k.vpub").string();
  // The report puts the full path and the system text into the catalogue's write-failure message.
  EXPECT_EQ(ui.messages[0].text,
            TrFormat(TextId::CryptoKeyFileWriteFailed, file.c_str(), std::strerror(ENOENT)));
  // The parent folder stays empty, so no temporary file is left behind when the write fails.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(KeyPairFiles, ReplacesAReadOnlyFileWhole) {
  TempDir dir;
  CKeyPairMaker maker;
  ASSERT_TRUE(maker.GenerateKeyPair());
  // The old file is longer than the new one and readable only by its owner. Writing into it in
  // place would need write permission on the file and could leave old bytes past offset 152.
  WriteAll(dir / "k.vpub", std::vector<uint8_t>(500, 0xEE));
  std::filesystem::permissions(dir / "k.vpub", std::filesystem::perms::owner_read);
  // Replacing the file by renaming needs write permission only on the folder, which is why the
  // export succeeds despite the read-only file.
  ASSERT_TRUE(maker.ExportPublicKey(dir / "k.vpub"));
  EXPECT_EQ(ReadAll(dir / "k.vpub").size(), 152u);
  // Only the file itself is left: the temporary file was renamed into place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Blobs that must be refused, each a small change to a good one.
TEST(KeyBlobImport, RefusesMalformedBlobs) {
  const std::vector<uint8_t> pub = test::BlobOf(test::AliceKeys().publicFile);
  const std::vector<uint8_t> pri = test::BlobOf(test::AliceKeys().privateFile);
  using Blob = std::vector<uint8_t>;
  // Offsets here are blob offsets, with no length word in front. As an example, the bit length is
  // stored at bytes 12 to 15, so setting byte 12 to 8 turns 1024 (0x400) into 1032 (0x408).
  auto set = [](size_t offset, uint8_t value) { return [=](Blob& b) { b[offset] = value; }; };
  // Growing a blob pads it with zero bytes. The sizes used below sit one byte either side of 148
  // and 596, at the 20-byte header, and below it.
  auto resize = [](size_t size) { return [=](Blob& b) { b.resize(size, 0); }; };
  const struct Case {
    const char* what;
    bool fromPrivate;
    std::function<void(Blob&)> mutate;
  } cases[] = {
      {"blob type 5", false, set(0, 5)},
      {"blob version 3", false, set(1, 3)},
      {"algorithm 0xA500", false, set(5, 0xA5)},
      {"magic RSA2 in a public blob", false, set(11, '2')},
      {"magic RSA1 in a private blob", true, set(11, '1')},
      {"bit length 1032", false, set(12, 8)},
      {"bit length 0", false, set(13, 0)},
      {"even exponent", false, set(16, 0)},
      {"modulus top byte zero", false, set(147, 0)},
      {"even modulus", false, [](Blob& b) { b[20] &= 0xFE; }},
      {"prime1 changed", true, [](Blob& b) { b[150] ^= 0x40; }},
      {"public blob one byte short", false, resize(147)},
      {"public blob one byte long", false, resize(149)},
      {"private blob one byte short", true, resize(595)},
      {"private blob one byte long", true, resize(597)},
      {"header only", false, resize(20)},
      {"less than a header", false, resize(19)},
      {"empty", false, resize(0)},
  };
  for (const Case& c : cases) {
    // Bytes 20 to 147 are the modulus (147 is its top byte). Byte 150 lies inside prime1, which
    // occupies bytes 148 to 211 of the private blob.
    Blob blob = c.fromPrivate ? pri : pub;
    c.mutate(blob);
    CryptoResult error;
    // Copy to an exactly sized heap buffer so that the sanitizer sees any over-read.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[blob.size()]);
    if (!blob.empty()) std::memcpy(exact.get(), blob.data(), blob.size());
    // An empty blob is passed as a null pointer with size 0. KeyFromBlob must refuse it without
    // reading anything.
    EvpPkeyPtr key = KeyFromBlob(blob.empty() ? nullptr : exact.get(), blob.size(), error);
    EXPECT_FALSE(key) << c.what;
    // Each refusal must also turn the result false, not just return a null key.
    EXPECT_FALSE(error) << c.what;
  }
}

// Key files whose length word does not agree with their contents.
TEST(KeyFileRead, DamagedAndMissingFiles) {
  TempDir dir;
  const std::vector<uint8_t> good = ReadAll(test::AliceKeys().publicFile);
  // Starts from the good 152-byte public file, sets it to `size` bytes, and overwrites the length
  // word only when at least 4 bytes remain.
  auto withLength = [&](uint32_t length, size_t size) {
    std::vector<uint8_t> bytes = good;
    bytes.resize(size, 0);
    // A length word of 0xFFFFFFFF wraps to 3 when 4 is added in 32-bit unsigned arithmetic.
    // 0x80000000 is negative when read as a signed 32-bit value. Both cases check that the size
    // test holds in either type.
    if (size >= 4) StoreU32(bytes.data(), length);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    KeyFileRead expected;
    size_t blobSize;
  } cases[] = {
      {"empty", {}, KeyFileRead::Damaged, 0},
      {"three bytes", {148, 0, 0}, KeyFileRead::Damaged, 0},
      {"length word only", withLength(148, 4), KeyFileRead::Damaged, 0},
      {"truncated", withLength(148, 151), KeyFileRead::Damaged, 0},
      {"length word huge", withLength(0xFFFFFFFFu, 152), KeyFileRead::Damaged, 0},
      {"length word 2^31", withLength(0x80000000u, 152), KeyFileRead::Damaged, 0},
      {"length word zero", withLength(0, 152), KeyFileRead::Damaged, 0},
      {"length word too short", withLength(147, 152), KeyFileRead::Ok, 147},
      {"trailing bytes", withLength(148, 160), KeyFileRead::Ok, 148},
  };
  for (const Case& c : cases) {
    WriteAll(dir / "k.vpub", c.bytes);
    SecureBuffer blob;
    EXPECT_EQ(ReadKeyFileBlob(dir / "k.vpub", blob), c.expected) << c.name;
    // The reader takes exactly `length` bytes after the word and ignores any trailing bytes. A
    // length of 147 therefore reads as Ok with a 147-byte blob.
    if (c.expected == KeyFileRead::Ok) {
      EXPECT_EQ(blob.size(), c.blobSize) << c.name;
    }

    // Importing: a damaged file or a refused blob is reported once and leaves no key held.
    RecordingUserInterface ui;
    CProviderKey key;
    // A file imports only when the reader hands over the full 148-byte blob. The 147-byte case
    // reads fine but its blob is refused, so it is reported with text other than the damaged-file
    // message.
    const bool importable = c.expected == KeyFileRead::Ok && c.blobSize == 148;
    const CryptoResult imported = key.ImportKeyFile(dir / "k.vpub");
    ReportCryptApiKeyError(ui, imported);
    EXPECT_EQ(imported.Ok(), importable) << c.name;
    EXPECT_EQ(ui.messages.size(), importable ? 0u : 1u) << c.name;
    if (c.expected == KeyFileRead::Damaged) {
      EXPECT_EQ(ui.MessageTexts(),
                std::vector<std::string>{std::string(Tr(TextId::CryptApiKeyErrorPrefix)) +
                                         Tr(TextId::CryptoKeyFileDamaged)})
          << c.name;
    }
    // A failed import, of either kind, leaves no key held.
    EXPECT_EQ(key.HasKey(), importable) << c.name;
  }

  SecureBuffer blob;
  EXPECT_EQ(ReadKeyFileBlob(dir / "absent.vpub", blob), KeyFileRead::CannotOpen);
  EXPECT_EQ(ReadKeyFileBlob(dir.path(), blob), KeyFileRead::CannotOpen);  // a folder
  ASSERT_EQ(::mkfifo((dir / "fifo.vpub").c_str(), 0600), 0);
  // Opening a FIFO that has no writer would block a plain read-only open. This case therefore also
  // checks that the reader returns instead of waiting.
  EXPECT_EQ(ReadKeyFileBlob(dir / "fifo.vpub", blob), KeyFileRead::CannotOpen) << "and no hang";
  // The system's cause comes with it.
  struct Unreadable {
    std::filesystem::path file;
    int error;
  };
  for (const Unreadable& u :
       {Unreadable{dir / "absent.vpub", ENOENT}, Unreadable{dir.path(), EISDIR},
        Unreadable{dir / "fifo.vpub", EINVAL}}) {
    int error = 0;
    EXPECT_EQ(ReadKeyFileBlob(u.file, blob, &error), KeyFileRead::CannotOpen) << u.file;
    // The optional error output receives the errno of the failed open for each kind of unreadable
    // path.
    EXPECT_EQ(error, u.error) << u.file;
  }
  WriteAll(dir / "damaged.vpub", withLength(148, 151));
  int untouched = 0;
  EXPECT_EQ(ReadKeyFileBlob(dir / "damaged.vpub", blob, &untouched), KeyFileRead::Damaged);
  // A damaged file is not a system error, so the error output is left as it was.
  EXPECT_EQ(untouched, 0);
  RecordingUserInterface ui;
  CProviderKey key;
  const CryptoResult missing = key.ImportKeyFile(dir / "absent.vpub");
  EXPECT_EQ(missing.Code(), CryptoFailure::KeyFileUnreadable);
  EXPECT_EQ(missing.File(), dir / "absent.vpub");
  EXPECT_EQ(missing.SystemText(), std::strerror(ENOENT));
  ReportCryptApiKeyError(ui, missing);
  // KeyFileUnreadable carries the file and the system text, but ReportCryptApiKeyError shows
  // nothing for it.
  EXPECT_TRUE(ui.messages.empty()) << "a missing file is the caller's to report";
}

}  // namespace
}  // namespace sorvane
