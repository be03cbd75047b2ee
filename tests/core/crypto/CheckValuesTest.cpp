// Stored known answers of the stream cipher and the CRC-64 fingerprint (data/*.vec), made with
// independent models of the algorithms: a change of the stored format fails here even when
// every writer and reader of the program changes with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/StreamCipher.h"
#include "tests/core/crypto/CipherEngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/VectorFile.h"

namespace sorvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CasesOf;
using test::ReadVectorFile;
using test::VectorCase;

std::vector<VectorCase> CipherVectors(const std::string& group) {
  // Reads the whole vector file again on each call and keeps only the cases of the named group.
  return CasesOf(ReadVectorFile(SORVANE_TEST_DATA "/stream_cipher.vec"), group);
}

std::vector<uint32_t> StateOf(const CStreamCipher& cipher) {
  return std::vector<uint32_t>(cipher.State(), cipher.State() + CStreamCipher::kWordCount);
}

// The key must be exactly 8 words. The optional Mode is applied before the key, and the word count
// is set before SetKey, whose expected return is 32.
void KeyFrom(const VectorCase& c, CStreamCipher& cipher) {
  const std::vector<uint32_t> key = c.Words("Key");
  ASSERT_EQ(key.size(), 8u);
  if (c.Has("Mode")) {
    ASSERT_TRUE(cipher.SetMode(static_cast<int32_t>(c.Number("Mode"))));
  }
  cipher.SetWordCount(CStreamCipher::kWordCount);
  ASSERT_EQ(cipher.SetKey(key.data()), 32);
}

TEST(CipherVectors, StepOfEachMode) {
  for (const VectorCase& c : CipherVectors("Step")) {
    SCOPED_TRACE(c.Source());
    CStreamCipher cipher;
    // Each Step case can have its own state length, so the word count comes from the size of In.
    // One Step is then compared with Out.
    ASSERT_TRUE(cipher.SetMode(static_cast<int32_t>(c.Number("Mode"))));
    std::vector<uint32_t> state = c.Words("In");
    cipher.SetWordCount(static_cast<int32_t>(state.size()));
    cipher.Step(state.data());
    EXPECT_EQ(state, c.Words("Out"));
  }
}

// The keystream runs through the block loop of the engine in use: each engine the CPU has.
class CipherVectorEngines : public test::CipherEngineTest {};
using test::EngineName;

// Engines the CPU lacks are skipped in CipherEngineTest::SetUp.
INSTANTIATE_TEST_SUITE_P(Engines, CipherVectorEngines,
                         ::testing::Values(CStreamCipher::Engine::Portable,
                                           CStreamCipher::Engine::DoubleShift,
                                           CStreamCipher::Engine::Avx512),
                         EngineName);

TEST_P(CipherVectorEngines, BufferKeystreamAndFinalState) {
  for (const VectorCase& c : CipherVectors("CryptBuffer")) {
    SCOPED_TRACE(c.Source());
    CStreamCipher cipher;
    KeyFrom(c, cipher);
    const size_t length = static_cast<size_t>(c.Number("Length"));
    const Bytes zeros(length, 0);
    Bytes keystream(length);
    // The output for an all-zero input of Length bytes is compared with the stored keystream.
    // Afterwards the cipher's state words must match State.
    cipher.CryptBuffer(zeros.data(), static_cast<int32_t>(length), keystream.data());
    EXPECT_EQ(keystream, c.Bytes("Keystream"));
    EXPECT_EQ(StateOf(cipher), c.Words("State"));
  }
}

TEST_P(CipherVectorEngines, StreamKeystreamAndFinalStateOnBothStreamPaths) {
  const std::vector<VectorCase> cases = CipherVectors("CryptStream");
  // Both stream paths run, first with the keystream-ahead thread off and then on. TearDown turns
  // it back on either way.
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "keystream ahead" : "one thread");
    CStreamCipher::AllowKeystreamAhead(ahead);
    for (const VectorCase& c : cases) {
      SCOPED_TRACE(c.Source());
      test::TempDir dir;
      const size_t length = static_cast<size_t>(c.Number("Length"));
      test::WriteAll(dir / "zeros", Bytes(length, 0));
      CStreamCipher cipher;
      KeyFrom(c, cipher);
      std::FILE* in = std::fopen((dir / "zeros").c_str(), "rb");
      std::FILE* out = std::fopen((dir / "keystream").c_str(), "wb");
      ASSERT_TRUE(in && out);
      // CryptStream must report the full length it processed.
      EXPECT_EQ(cipher.CryptStream(in, out), length);
      std::fclose(in);
      std::fclose(out);
      const Bytes keystream = test::ReadAll(dir / "keystream");
      ASSERT_EQ(keystream.size(), length);
      const size_t offset = static_cast<size_t>(c.Number("Offset"));
      // Only the bytes from Offset on are stored, so only that tail is compared.
      EXPECT_EQ(Bytes(keystream.begin() + static_cast<long>(offset), keystream.end()),
                c.Bytes("Keystream"));
      EXPECT_EQ(StateOf(cipher), c.Words("State"));
    }
  }
}

TEST(FingerprintVectors, ValueAndStoredForm) {
  for (const VectorCase& c : ReadVectorFile(SORVANE_TEST_DATA "/crc64.vec")) {
    SCOPED_TRACE(c.Source());
    const Bytes input = c.Bytes("In");
    const uint64_t fingerprint = Fingerprint(input.data(), input.size());
    EXPECT_EQ(fingerprint, c.Hex64("Fingerprint"));
    uint8_t stored[8];
    // Besides the value, the 8-byte stored form must match byte for byte.
    StoreFingerprint(stored, fingerprint);
    EXPECT_EQ(Bytes(stored, stored + 8), c.Bytes("Stored"));
  }
}

}  // namespace
}  // namespace sorvane
