// SHA-512 (CSHA), the CRC-64 key fingerprint and the provider SHA-1 hex text.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/ProviderHash.h"
#include "core/crypto/SHA.h"
#include "tests/support/VectorFile.h"

namespace sorvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::HexText;

Bytes RandomBytes(size_t size, uint32_t seed) {
  // Each seed gives the same bytes on every run. Each 32-bit draw keeps only its low byte.
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

std::string OpenSslSha512(const Bytes& data) {
  uint8_t digest[64];
  unsigned int length = 0;
  // The reference digest comes from OpenSSL's one-shot EVP call, which sets length to 64 for
  // SHA-512.
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha512(), nullptr);
  return HexText(digest, length);
}

// Feeds the listed piece sizes in order, then whatever remains as one last AddData, which may have
// length 0. The pieces must not add up to more than the data size. With no pieces, the whole
// message goes in one call.
std::string Sha512InPieces(const Bytes& data, const std::vector<size_t>& pieces) {
  CSHA sha;
  size_t offset = 0;
  for (size_t piece : pieces) {
    sha.AddData(data.data() + offset, static_cast<int32_t>(piece));
    offset += piece;
  }
  sha.AddData(data.data() + offset, static_cast<int32_t>(data.size() - offset));
  uint8_t digest[CSHA::kDigestSize];
  sha.FinalDigest(digest);
  return HexText(digest, sizeof digest);
}

std::string Sha512(const Bytes& data) { return Sha512InPieces(data, {}); }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---- SHA-512, once per engine ------------------------------------------------------------

class ShaEngines : public ::testing::TestWithParam<CSHA::Engine> {
 protected:
  void SetUp() override {
    // Saves the engine in use, so TearDown can restore it, and skips engines the CPU lacks.
    previous_ = CSHA::ActiveEngine();
    if (!CSHA::SelectEngine(GetParam())) GTEST_SKIP() << "engine not available on this CPU";
  }
  void TearDown() override { CSHA::SelectEngine(previous_); }

 private:
  CSHA::Engine previous_ = CSHA::Engine::Portable;
};

std::string EngineName(const ::testing::TestParamInfo<CSHA::Engine>& param) {
  // Any engine other than Vector is named Portable.
  return param.param == CSHA::Engine::Vector ? "Vector" : "Portable";
}

INSTANTIATE_TEST_SUITE_P(Engines, ShaEngines,
                         ::testing::Values(CSHA::Engine::Portable, CSHA::Engine::Vector),
                         EngineName);

// The stored digests (data/sha512.vec) include the standard test messages.
TEST_P(ShaEngines, StoredVectors) {
  for (const test::VectorCase& c : test::ReadVectorFile(SORVANE_TEST_DATA "/sha512.vec")) {
    SCOPED_TRACE(c.Source());
    const Bytes piece = c.Bytes("In");
    // Repeat builds long messages by joining copies of In.
    const uint64_t repeat = c.Has("Repeat") ? c.Number("Repeat") : 1;
    Bytes message;
    for (uint64_t i = 0; i < repeat; ++i) message.insert(message.end(), piece.begin(), piece.end());
    EXPECT_EQ(Sha512(message), c.Text("Digest"));
  }
}

// Around the padding boundaries: a message whose last block holds 112 bytes or more needs an
// extra block for the 128-bit length.
TEST_P(ShaEngines, LengthsAroundTheBlockAndPaddingBoundariesMatchOpenSsl) {
  // Lengths 111 and 112 straddle the extra padding block: 111 + 1 + 16 fits in 128 bytes, but 112
  // + 1 + 16 = 129 does not. Lengths 239 and 240 do the same one block later.
  for (size_t length :
       {0, 1, 55, 111, 112, 113, 127, 128, 129, 239, 240, 255, 256, 257, 1000, 100003}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const Bytes data = RandomBytes(length, static_cast<uint32_t>(length) + 100);
    EXPECT_EQ(Sha512(data), OpenSslSha512(data));
  }
}

TEST_P(ShaEngines, MessageSplitAcrossCallsGivesTheSameDigest) {
  const Bytes data = RandomBytes(5000, 7);
  const std::string whole = OpenSslSha512(data);
  const std::vector<std::vector<size_t>> splits = {
      {1}, {127}, {128}, {129}, {0, 0, 5}, {111, 1, 16}, {64, 64, 64, 64}, {1000, 3000}, {4999},
  };
  for (const auto& split : splits) EXPECT_EQ(Sha512InPieces(data, split), whole);

  std::mt19937 random(8);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<size_t> split;
    size_t used = 0;
    while (used < data.size()) {
      // Pieces are between 0 and 299 bytes, so zero-length calls occur too. The last piece is cut
      // to what remains.
      const size_t piece = std::min<size_t>(data.size() - used, random() % 300);
      split.push_back(piece);
      used += piece;
    }
    EXPECT_EQ(Sha512InPieces(data, split), whole);
  }
}

TEST(Sha512, FinalDigestLeavesTheObjectReadyForTheNextMessage) {
  CSHA sha;
  uint8_t first[64], second[64];
  const Bytes abc = Text("abc"), other = Text("a different message");
  sha.AddData(other.data(), static_cast<int32_t>(other.size()));
  // FinalDigest resets the object, so the second message's digest is not affected by the first.
  sha.FinalDigest(first);
  sha.AddData(abc.data(), 3);
  sha.FinalDigest(second);
  EXPECT_EQ(HexText(first, 64), OpenSslSha512(other));
  EXPECT_EQ(HexText(second, 64), OpenSslSha512(abc));
}

TEST(Sha512, EmptyAddDataCountsAsData) {
  CSHA sha;
  // Even a zero-length AddData counts as data, so FinalDigest gives the empty message's digest
  // instead of throwing.
  sha.AddData(nullptr, 0);
  uint8_t digest[64];
  sha.FinalDigest(digest);
  EXPECT_EQ(HexText(digest, 64), OpenSslSha512({}));
}

TEST(Sha512, MisuseRaisesTheDocumentedErrors) {
  CSHA sha;
  uint8_t digest[64];
  try {
    sha.FinalDigest(digest);
    ADD_FAILURE() << "FinalDigest without data did not throw";
  } catch (const std::runtime_error& error) {
    // The message texts are compared exactly.
    EXPECT_STREQ(error.what(),
                 "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");
  }
  const uint8_t byte = 0;
  try {
    sha.AddData(&byte, -1);
    ADD_FAILURE() << "negative length did not throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  }
  // After FinalDigest the object is reset, so the error comes again.
  sha.AddData(&byte, 1);
  sha.FinalDigest(digest);
  EXPECT_THROW(sha.FinalDigest(digest), std::runtime_error);
}

// ---- CRC-64 fingerprint -----------------------------------------------------------------

// Bit by bit: most significant bit first, polynomial 0x42F0E1EBA9EA3693, preset and final XOR
// all ones.
uint64_t BitwiseCrc64(const Bytes& data) {
  uint64_t reg = ~uint64_t{0};
  for (uint8_t byte : data) {
    for (int bit = 7; bit >= 0; --bit) {
      // Compares the register's top bit with the next message bit. The register shifts left, and
      // the polynomial is XORed in when the two bits differ.
      const bool top = ((reg >> 63) & 1u) != ((byte >> bit) & 1u);
      reg <<= 1;
      if (top) reg ^= 0x42F0E1EBA9EA3693ull;
    }
  }
  return ~reg;
}

TEST(Fingerprint, MatchesABitwiseCrcOnRandomInputs) {
  std::mt19937 random(9);
  // Lengths step by 1 to 7 from 0 up to 299, so that many sizes get checked.
  for (size_t length = 0; length < 300; length += 1 + random() % 7) {
    const Bytes data = RandomBytes(length, static_cast<uint32_t>(length) + 500);
    EXPECT_EQ(Fingerprint(data.data(), data.size()), BitwiseCrc64(data)) << "length " << length;
  }
  // The reference itself gives the stored values, among them the standard check value.
  for (const test::VectorCase& c : test::ReadVectorFile(SORVANE_TEST_DATA "/crc64.vec"))
    EXPECT_EQ(BitwiseCrc64(c.Bytes("In")), c.Hex64("Fingerprint")) << c.Source();
}

TEST(Fingerprint, UpdatesInPiecesEqualOnePass) {
  const Bytes data = RandomBytes(1000, 10);
  // The cuts include 0 and the full length, so an empty update at either end is covered.
  for (size_t cut : {0, 1, 7, 500, 999, 1000}) {
    FingerprintState state;
    FingerprintUpdate(state, data.data(), cut);
    FingerprintUpdate(state, data.data() + cut, data.size() - cut);
    EXPECT_EQ(FingerprintFinal(state), Fingerprint(data.data(), data.size())) << "cut " << cut;
  }
}

TEST(Fingerprint, StoredLowWordFirst) {
  uint8_t stored[8];
  // The bytes are stored least significant first, and LoadFingerprint reads them back to the same
  // value.
  StoreFingerprint(stored, 0x0102030405060708ull);
  EXPECT_EQ(Bytes(stored, stored + 8), (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(LoadFingerprint(stored), 0x0102030405060708ull);
}

// ---- provider SHA-1 hex text --------------------------------------------------------------

TEST(ProviderHash, Sha1RenderedAsFortyLowercaseHexDigits) {
  struct Case {
    std::string text;
    const char* hex;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
  };
  for (const Case& c : cases) {
    std::string output = "previous contents";
    // The call overwrites output completely, so "previous contents" leaves no trace.
    EXPECT_EQ(ProviderSha1HexText(c.text, output), kProviderHashOk);
    EXPECT_EQ(output, c.hex);
  }
}

TEST(ProviderHash, FailureLeavesTheOutputUntouched) {
  // A library context with only the null provider has no SHA-1.
  OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
  ASSERT_NE(library, nullptr);
  // Only the null provider is loaded into this context, so SHA-1 is unavailable, and the call must
  // return kProviderHashNoProvider without touching output.
  OSSL_PROVIDER* null = OSSL_PROVIDER_load(library, "null");
  ASSERT_NE(null, nullptr);
  std::string output = "unchanged";
  EXPECT_EQ(ProviderSha1HexText(library, "abc", 3, output), kProviderHashNoProvider);
  EXPECT_EQ(output, "unchanged");
  // The provider is unloaded before its library context is freed.
  OSSL_PROVIDER_unload(null);
  OSSL_LIB_CTX_free(library);
}

}  // namespace
}  // namespace sorvane
