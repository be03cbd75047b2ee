// CStreamCipher against a straightforward model of the cipher written here from the algorithm:
// key set-up, step, and the two ways of consuming the keystream (the buffer call does not step
// after its last block, the file calls do).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/crypto/StreamCipher.h"
#include "tests/core/crypto/CipherEngineTest.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// ---- model ----------------------------------------------------------------------------------

struct Model {
  uint32_t s[8];

  // Key set-up keeps the low 30 bits of words 0..6 and builds word 7 from the low 16 bits of key
  // word 7 plus two bits taken from each of words 0..6. Bits 30-31 of every key word and bits
  // 16-31 of key word 7 never reach the state.
  explicit Model(const uint32_t* key) {
    uint32_t collected = 0;
    for (int i = 0; i < 7; ++i) {
      s[i] = key[i] & 0x3FFFFFFFu;
      // Word i gives the bits under 0xC0000000 >> (2i + 2): word 0 gives bits 28-29 (0x30000000)
      // and word 6 gives bits 16-17 (0x00030000). Together they fill bits 16..29 without overlap,
      // and those bits also stay in s[i].
      collected |= key[i] & (0xC0000000u >> (2 * i + 2));
    }
    // The gathered bits sit above the kept low 16 bits, so the OR cannot collide, and bits 30-31
    // of word 7 stay zero.
    s[7] = (key[7] & 0xFFFFu) | collected;
  }

  // One step is eight rounds over any eight-word array, so tests can step a copy of a state as
  // well as the model's own.
  static void Step(uint32_t* p) {
    // Each word's multiplier reads one other word; the table is a permutation, so every word is
    // read exactly once per round.
    static const int kPartner[8] = {5, 4, 6, 7, 2, 3, 0, 1};
    for (int round = 0; round < 8; ++round) {
      uint32_t t[8];
      // Arithmetic wraps modulo 2^32. (x & ~2u) | 1u leaves a value that is 1 mod 4, so the
      // multiplier 2p + that value is odd.
      for (int j = 0; j < 8; ++j) t[j] = p[j] * (2 * p[j] + ((p[kPartner[j]] & ~2u) | 1u));
      for (int i = 0; i < 8; ++i) {
        // Joining t[i] with its neighbour and taking bits 27..58 gives (t[i] << 5) | (t[i+1] >>
        // 27): the eight words rotate left by 5 bits as one 256-bit ring, and word 7 takes its low
        // bits from word 0. All of t is computed before any word of p is overwritten.
        const uint64_t pair = (static_cast<uint64_t>(t[i]) << 32) | t[(i + 1) % 8];
        p[i] = static_cast<uint32_t>(pair >> 27);
      }
    }
  }
  void Step() { Step(s); }
  // Tests use this to build the state a cipher should reach after a known number of steps.
  void Steps(size_t n) {
    for (size_t i = 0; i < n; ++i) Step();
  }
  // Byte i (0..15) is byte i % 4, in little-endian order, of word 4 + i / 4, so bytes 0..3 come
  // from s[4] and bytes 12..15 from s[7].
  uint8_t KeyByte(size_t i) const { return static_cast<uint8_t>(s[4 + i / 4] >> (8 * (i % 4))); }

  // Buffer call: steps between blocks, not after the last one.
  Bytes Buffer(const Bytes& in) {
    Bytes out(in.size());
    size_t offset = 0;
    // The test is strictly greater than 16, so a last block of exactly 16 bytes falls to the tail
    // and gets no step. For non-empty input the step count is ceil(n / 16) - 1: 16 bytes give 0
    // steps, 17 give 1, 33 give 2.
    while (in.size() - offset > 16) {
      for (size_t i = 0; i < 16; ++i) out[offset + i] = in[offset + i] ^ KeyByte(i);
      Step();
      offset += 16;
    }
    // The tail holds 1..16 bytes, or none for empty input, and uses the current keystream block
    // without stepping afterwards.
    for (size_t i = 0; offset + i < in.size(); ++i) out[offset + i] = in[offset + i] ^ KeyByte(i);
    return out;
  }
  // File calls: a step after every block, also a partial last one.
  Bytes Stream(const Bytes& in) {
    Bytes out(in.size());
    // Steps once per started block, so 17 bytes take two steps and empty input takes none.
    for (size_t offset = 0; offset < in.size(); offset += 16) {
      for (size_t i = 0; i < 16 && offset + i < in.size(); ++i)
        out[offset + i] = in[offset + i] ^ KeyByte(i);
      Step();
    }
    return out;
  }
};

// Every word has bits that key set-up drops (bit 30 or 31, and bits 16-31 of word 7), so every
// test also exercises the masking.
const uint32_t kKey[8] = {0xC1234567, 0x89ABCDEF, 0x7EDCBA98, 0x76543210,
                          0xF0E1D2C3, 0xB4A59687, 0x78695A4B, 0xDEAD3C2D};

// Deterministic for a given seed, so each case repeats exactly; only the low byte of each 32-bit
// draw is kept.
Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// The word count must be 8 before SetKey, which returns 32 when it accepts the key. A failing
// ASSERT_EQ here ends only this helper, not the calling test.
void Key(CStreamCipher& cipher, const uint32_t* key = kKey) {
  cipher.SetWordCount(8);
  ASSERT_EQ(cipher.SetKey(key), 32);
}

// Copies the cipher's current state, to compare with a model stepped a known number of times.
std::vector<uint32_t> StateOf(const CStreamCipher& cipher) {
  return std::vector<uint32_t>(cipher.State(), cipher.State() + 8);
}
std::vector<uint32_t> StateOf(const Model& model) {
  return std::vector<uint32_t>(model.s, model.s + 8);
}

// Runs a file operation on the given input bytes; returns the output file's bytes.
struct FileRun {
  TempDir dir;
  uint64_t result = 0;
  // Position of the input right after the operation: how far it actually read, which tests compare
  // with the byte count it reports.
  long inputPosition = 0;
  Bytes output;

  template <typename Operation>
  FileRun(const Bytes& input, Operation operation) {
    WriteAll(dir / "in", input);
    std::FILE* in = std::fopen((dir / "in").c_str(), "rb");
    std::FILE* out = std::fopen((dir / "out").c_str(), "wb");
    // If either file fails to open, the operation does not run and result stays 0.
    if (in && out) {
      result = operation(in, out);
      inputPosition = std::ftell(in);
    }
    // Both files are closed, and so flushed, before the output is read back.
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    output = ReadAll(dir / "out");
  }
};

// Every test that depends on the block loop runs once per engine the CPU has.
class CipherEngines : public test::CipherEngineTest {};
using test::EngineName;

// The file operations run once on one thread and once with the keystream generated ahead on a
// second thread (used from the second chunk on when the machine has two cores).
template <typename Check>
void OnBothStreamPaths(Check check) {
  // Runs the check with keystream-ahead off, then on. The setting is changed through a static
  // call, so it is set back to true afterwards for the tests that follow.
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "keystream ahead" : "one thread");
    CStreamCipher::AllowKeystreamAhead(ahead);
    check();
  }
  CStreamCipher::AllowKeystreamAhead(true);
}

// Each TEST_P below runs once per listed engine, and EngineName names the instances.
INSTANTIATE_TEST_SUITE_P(Engines, CipherEngines,
                         ::testing::Values(CStreamCipher::Engine::Portable,
                                           CStreamCipher::Engine::DoubleShift,
                                           CStreamCipher::Engine::Avx512),
                         EngineName);

// ---- tests ----------------------------------------------------------------------------------

TEST(StreamCipherModel, ReproducesTheStepCheckValue) {
  // Fixed input and output words pin the model's Step on its own, independent of CStreamCipher.
  uint32_t state[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Model::Step(state);
  const uint32_t expected[8] = {0x0D0747F2, 0x6D0C00FB, 0xA1A5768C, 0x7B788663,
                                0xFEE821EB, 0x48AA8AFF, 0xE82B9127, 0x176C0542};
  EXPECT_EQ(std::vector<uint32_t>(state, state + 8), std::vector<uint32_t>(expected, expected + 8));
}

TEST_P(CipherEngines, CryptBufferStepsBetweenBlocksButNotAfterTheLast) {
  struct Case {
    const char* name;
    int32_t length;
    size_t steps;
  };
  // For non-zero lengths, steps is ceil(length / 16) - 1: 80 bytes are five blocks, so 4 steps,
  // and 1001 bytes are 63 blocks, so 62.
  const Case cases[] = {
      {"empty", 0, 0},         {"one byte", 1, 0},
      {"one block", 16, 0},    {"block and a byte", 17, 1},
      {"two blocks", 32, 1},   {"two blocks and a byte", 33, 2},
      {"sender block", 80, 4}, {"slot tail", 112, 6},
      {"odd size", 1001, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = RandomBytes(static_cast<size_t>(c.length), 11);
    Bytes output(static_cast<size_t>(c.length) + 8, 0xEE);  // 8 guard bytes
    CStreamCipher cipher;
    Key(cipher);
    cipher.CryptBuffer(input.data(), c.length, output.data());

    Model model(kKey);
    const Bytes expected = model.Buffer(input);
    EXPECT_EQ(Bytes(output.begin(), output.begin() + c.length), expected);
    EXPECT_EQ(Bytes(output.begin() + c.length, output.end()), Bytes(8, 0xEE))
        << "wrote past the end";
    // The cipher must end exactly c.steps steps after set-up, which shows that no step follows the
    // last block.
    Model stepped(kKey);
    stepped.Steps(c.steps);
    EXPECT_EQ(StateOf(cipher), StateOf(stepped));
  }
}

TEST_P(CipherEngines, CryptBufferWorksInPlace) {
  // 4099 bytes are 256 full blocks and a 3-byte tail, with the same pointer passed as input and
  // output.
  const Bytes input = RandomBytes(4099, 12);
  Bytes data = input;
  CStreamCipher cipher;
  Key(cipher);
  cipher.CryptBuffer(data.data(), static_cast<int32_t>(data.size()), data.data());
  Model model(kKey);
  EXPECT_EQ(data, model.Buffer(input));
}

TEST(StreamCipher, ShortBufferCallsReuseTheSameKeystreamBytes) {
  // The buffer call does not step after its last block, so two 4-byte calls both use keystream
  // bytes 0..3, while one 8-byte call uses bytes 0..7. Splitting a buffer across calls therefore
  // changes the result.
  const Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8};
  CStreamCipher pieces;
  Key(pieces);
  uint8_t first[4], second[4];
  pieces.CryptBuffer(plain.data(), 4, first);
  pieces.CryptBuffer(plain.data() + 4, 4, second);

  CStreamCipher whole;
  Key(whole);
  uint8_t both[8];
  whole.CryptBuffer(plain.data(), 8, both);

  Model model(kKey);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(first[i], plain[i] ^ model.KeyByte(i));
    EXPECT_EQ(second[i], plain[4 + i] ^ model.KeyByte(i))
        << "second call must restart at keystream byte 0";
  }
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(both[i], plain[i] ^ model.KeyByte(i));
  // Neither 4-byte call stepped, so the state still equals a fresh set-up.
  EXPECT_EQ(StateOf(pieces), StateOf(Model(kKey)));
}

TEST_P(CipherEngines, SeventeenBytesStreamTwoStepsWhereTheBufferCallTakesOne) {
  // Both calls xor block 0 and byte 0 of block 1, so the outputs match; only the final state
  // differs, two steps against one.
  const Bytes input = RandomBytes(17, 13);
  CStreamCipher streamed;
  Key(streamed);
  FileRun run(input, [&](std::FILE* in, std::FILE* out) { return streamed.CryptStream(in, out); });
  EXPECT_EQ(run.result, 17u);

  CStreamCipher buffered;
  Key(buffered);
  Bytes output(17);
  buffered.CryptBuffer(input.data(), 17, output.data());

  EXPECT_EQ(run.output, output);
  Model one(kKey), two(kKey);
  one.Steps(1);
  two.Steps(2);
  EXPECT_EQ(StateOf(streamed), StateOf(two));
  EXPECT_EQ(StateOf(buffered), StateOf(one));
}

// Sizes around the 1,024,000-byte work buffer: chunk boundaries must fall on block boundaries
// and a partial last block must still be followed by a step.
TEST_P(CipherEngines, CryptStreamMatchesTheModelAcrossChunkBoundaries) {
  // chunk + 1 and 2 * chunk + 17 start a new chunk with a partial block, and 3 * chunk ends
  // exactly on a chunk boundary.
  const size_t chunk = CStreamCipher::kWorkBufferSize;
  const size_t sizes[] = {
      0, 1, 15, 16, 17, 4095, chunk - 1, chunk, chunk + 1, 2 * chunk + 17, 3 * chunk};
  OnBothStreamPaths([&] {
    for (size_t size : sizes) {
      SCOPED_TRACE("size " + std::to_string(size));
      const Bytes input = RandomBytes(size, static_cast<uint32_t>(size));
      CStreamCipher cipher;
      Key(cipher);
      FileRun run(input,
                  [&](std::FILE* in, std::FILE* out) { return cipher.CryptStream(in, out); });
      Model model(kKey);
      const Bytes expected = model.Stream(input);
      EXPECT_EQ(run.result, size);
      EXPECT_TRUE(run.output == expected) << "output differs from the model";
      // Stream steps once per started block, so this also checks the step after a partial last
      // block.
      EXPECT_EQ(StateOf(cipher), StateOf(model));
    }
  });
}

TEST_P(CipherEngines, CryptBufferMatchesTheModelOnLargeInputs) {
  // 65537 bytes are 4096 full blocks and one byte, so 4096 steps; 1024000 + 33 is longer than one
  // work buffer.
  for (size_t size : {size_t{65536}, size_t{65537}, size_t{1024000 + 33}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const Bytes input = RandomBytes(size, static_cast<uint32_t>(size) + 1);
    Bytes output(size);
    CStreamCipher cipher;
    Key(cipher);
    cipher.CryptBuffer(input.data(), static_cast<int32_t>(size), output.data());
    Model model(kKey);
    EXPECT_TRUE(output == model.Buffer(input));
    EXPECT_EQ(StateOf(cipher), StateOf(model));
  }
}

TEST_P(CipherEngines, FileOfExactlyOneWorkBufferIsProcessedWhole) {
  // The first read fills the work buffer exactly, and the next read finds the end of the file.
  const Bytes input = RandomBytes(CStreamCipher::kWorkBufferSize, 14);
  CStreamCipher cipher;
  Key(cipher);
  FileRun run(input, [&](std::FILE* in, std::FILE* out) { return cipher.CryptStream(in, out); });
  EXPECT_EQ(run.result, CStreamCipher::kWorkBufferSize);
  // The whole file is written, not cut off at the chunk boundary.
  EXPECT_EQ(run.output.size(), CStreamCipher::kWorkBufferSize);
  Model model(kKey);
  EXPECT_TRUE(run.output == model.Stream(input));
  Model stepped(kKey);
  stepped.Steps(CStreamCipher::kWorkBufferSize / 16);  // 64,000 steps, none for the empty read
  EXPECT_EQ(StateOf(cipher), StateOf(stepped));
}

TEST_P(CipherEngines, BufferCallAfterAStreamContinuesTheKeystream) {
  // The sender block of a container follows its body on the same instance; a long body is
  // processed with the keystream generated ahead.
  for (size_t size : {size_t{1000}, 2 * CStreamCipher::kWorkBufferSize + 5}) {
    SCOPED_TRACE("body of " + std::to_string(size) + " bytes");
    const Bytes body = RandomBytes(size, 15);
    // A 1000-byte body is 62 full blocks and 8 bytes, so the stream steps 63 times and the last 8
    // bytes of that block's keystream go unused; the sender block starts at byte 0 of the next
    // block.
    const Bytes sender = RandomBytes(80, 16);
    CStreamCipher cipher;
    Key(cipher);
    FileRun run(body, [&](std::FILE* in, std::FILE* out) { return cipher.CryptStream(in, out); });
    Bytes senderOut(80);
    cipher.CryptBuffer(sender.data(), 80, senderOut.data());

    // The same model runs Stream and then Buffer, so the expected sender bytes continue from the
    // state the body left.
    Model model(kKey);
    EXPECT_TRUE(run.output == model.Stream(body));
    EXPECT_EQ(senderOut, model.Buffer(sender));
  }
}

// Output is the input xored with a keystream fixed by the key, so a second fresh instance with the
// same key undoes the first, for buffer and file calls alike.
TEST_P(CipherEngines, EncipheringTwiceRestoresTheInput) {
  const Bytes input = RandomBytes(5000, 17);
  CStreamCipher first, second;
  Key(first);
  Key(second);
  Bytes data = input;
  first.CryptBuffer(data.data(), static_cast<int32_t>(data.size()), data.data());
  EXPECT_NE(data, input);
  second.CryptBuffer(data.data(), static_cast<int32_t>(data.size()), data.data());
  EXPECT_EQ(data, input);

  CStreamCipher third, fourth;
  Key(third);
  Key(fourth);
  FileRun once(input, [&](std::FILE* in, std::FILE* out) { return third.CryptStream(in, out); });
  FileRun twice(once.output,
                [&](std::FILE* in, std::FILE* out) { return fourth.CryptStream(in, out); });
  EXPECT_EQ(twice.output, input);
}

TEST(StreamCipher, InitialStateOfOneInstanceKeysAnotherToTheSameKeystream) {
  CStreamCipher writer;
  Key(writer);
  uint32_t sessionKey[8];
  // Returns the state as key set-up left it, already masked, not the state after the CryptBuffer
  // call that follows.
  writer.GetInitialState(sessionKey);
  const Bytes input = RandomBytes(300, 18);
  Bytes written(300);
  writer.CryptBuffer(input.data(), 300, written.data());

  CStreamCipher reader;
  // Keying with that state works because set-up leaves its own output unchanged, as a later test
  // checks.
  Key(reader, sessionKey);
  uint32_t readerInitial[8];
  reader.GetInitialState(readerInitial);
  EXPECT_EQ(std::vector<uint32_t>(readerInitial, readerInitial + 8),
            std::vector<uint32_t>(sessionKey, sessionKey + 8));
  Bytes read(300);
  reader.CryptBuffer(written.data(), 300, read.data());
  EXPECT_EQ(read, input);
}

TEST(StreamCipher, OnlyTheKeyBitsThatReachTheStateMatter) {
  struct Case {
    const char* name;
    int word;
    uint32_t flip;
    bool matters;
  };
  // Bit 16 of word 6 is one of the two bits word 6 gives to word 7, and it also stays in s[6]. Bit
  // 28 of word 1 lies outside word 1's given bits 26-27 but inside its kept low 30 bits.
  const Case cases[] = {
      {"bits 30-31 of word 0", 0, 0xC0000000, false},
      {"bit 31 of word 3", 3, 0x80000000, false},
      {"bit 30 of word 6", 6, 0x40000000, false},
      {"bits 16-31 of word 7", 7, 0xFFFF0000, false},
      {"bit 29 of word 0", 0, 0x20000000, true},
      {"bit 28 of word 1", 1, 0x10000000, true},
      {"bit 16 of word 6", 6, 0x00010000, true},
      {"bit 15 of word 7", 7, 0x00008000, true},
      {"bit 0 of word 4", 4, 0x00000001, true},
  };
  // With 64 zero bytes the output is the first four keystream blocks themselves.
  const Bytes zeros(64, 0);
  CStreamCipher base;
  Key(base);
  Bytes baseStream(64);
  base.CryptBuffer(zeros.data(), 64, baseStream.data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t key[8];
    std::memcpy(key, kKey, sizeof key);
    key[c.word] ^= c.flip;
    CStreamCipher other;
    Key(other, key);
    Bytes stream(64);
    other.CryptBuffer(zeros.data(), 64, stream.data());
    EXPECT_EQ(stream != baseStream, c.matters);
  }
}

TEST(StreamCipher, KeySetUpAppliedToItsOwnOutputGivesTheSameState) {
  CStreamCipher cipher;
  Key(cipher);
  uint32_t initial[8];
  cipher.GetInitialState(initial);
  // Words 0..6 are masked to 30 bits, and word 7 only fills bits 0..29.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(initial[i] & 0xC0000000u, 0u) << "word " << i;
  const std::vector<uint32_t> before(initial, initial + 8);
  // Set-up on its own output: s[0..6] pass the mask unchanged and still hold the bits given to
  // word 7, so word 7 comes out the same.
  Key(cipher, initial);
  EXPECT_EQ(StateOf(cipher), before);
}

TEST_P(CipherEngines, CryptStreamLengthReadsExactlyTheLengthOrWhatIsThere) {
  struct Case {
    const char* name;
    size_t fileSize;
    uint64_t length;
    uint64_t processed;
  };
  const size_t chunk = CStreamCipher::kWorkBufferSize;
  // In the last two cases the file has chunk + 500 bytes. The first asks for only chunk + 100; the
  // second asks for three chunks, but input runs out 500 bytes into the second.
  const Case cases[] = {
      {"zero length", 100, 0, 0},
      {"part of the file", 100, 50, 50},
      {"whole file", 100, 100, 100},
      {"input shorter than the length", 100, 1000, 100},
      {"empty input", 0, 64, 0},
      {"more than one chunk", chunk + 500, chunk + 100, chunk + 100},
      {"short input over a chunk boundary", chunk + 500, 3 * uint64_t{chunk}, chunk + 500},
  };
  OnBothStreamPaths([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Bytes input = RandomBytes(c.fileSize, 19);
      CStreamCipher cipher;
      Key(cipher);
      FileRun run(input, [&](std::FILE* in, std::FILE* out) {
        return cipher.CryptStreamLength(in, c.length, out);
      });
      EXPECT_EQ(run.result, c.processed);
      EXPECT_EQ(static_cast<uint64_t>(run.inputPosition), c.processed) << "read more than asked";
      Model model(kKey);
      const Bytes expected =
          model.Stream(Bytes(input.begin(), input.begin() + static_cast<long>(c.processed)));
      EXPECT_TRUE(run.output == expected);
      EXPECT_EQ(StateOf(cipher), StateOf(model));
    }
  });
}

// The chunk observer may stop a file operation after any chunk (a cancel request): the output
// is the start of the whole output, the input is not read further, and the state follows the
// last block written, also when the keystream was being generated ahead on a second thread.
TEST_P(CipherEngines, ChunkObserverStopsTheFileOperationsAfterItsChunk) {
  const size_t chunk = CStreamCipher::kWorkBufferSize;
  // Three full chunks and a fourth of 700 bytes.
  const Bytes input = RandomBytes(3 * chunk + 700, 21);  // four chunks, the last one partial
  OnBothStreamPaths([&] {
    for (size_t stopAfter : {size_t{1}, size_t{2}, size_t{4}}) {
      for (bool withLength : {false, true}) {
        SCOPED_TRACE("stop after chunk " + std::to_string(stopAfter) +
                     (withLength ? ", length given" : ""));
        CStreamCipher cipher;
        Key(cipher);
        size_t calls = 0;
        // The observer runs after each chunk and returns false on call stopAfter, which stops the
        // operation. With stopAfter 4 it stops after the last chunk, where the input ends anyway.
        cipher.SetChunkObserver([&](uint64_t) { return ++calls < stopAfter; });
        FileRun run(input, [&](std::FILE* in, std::FILE* out) {
          return withLength ? cipher.CryptStreamLength(in, input.size(), out)
                            : cipher.CryptStream(in, out);
        });
        // Stopping after chunk n leaves n * chunk bytes, capped at the input size: stopAfter 4
        // gives 3 * chunk + 700.
        const size_t stopped = std::min(stopAfter * chunk, input.size());
        EXPECT_EQ(calls, stopAfter);
        EXPECT_EQ(run.result, stopped);
        EXPECT_EQ(static_cast<size_t>(run.inputPosition), stopped) << "read beyond the stop";
        Model model(kKey);
        EXPECT_TRUE(run.output ==
                    model.Stream(Bytes(input.begin(), input.begin() + static_cast<long>(stopped))));
        EXPECT_EQ(StateOf(cipher), StateOf(model));
      }
    }
  });
}

TEST(StreamCipher, CryptStreamStopsWhenWritingFails) {
  // Writes to /dev/full fail for lack of space; where the device does not exist, the test is
  // skipped.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "/dev/full not available";
  TempDir dir;
  WriteAll(dir / "in", RandomBytes(3 * CStreamCipher::kWorkBufferSize, 20));
  std::FILE* in = std::fopen((dir / "in").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  CStreamCipher cipher;
  Key(cipher);
  const uint64_t written = cipher.CryptStream(in, full);
  EXPECT_LT(written, 3 * CStreamCipher::kWorkBufferSize);
  EXPECT_LE(std::ftell(in), static_cast<long>(CStreamCipher::kWorkBufferSize))
      << "kept reading after a failed write";
  EXPECT_NE(std::ferror(full), 0);
  std::fclose(in);
  std::fclose(full);
}

// Neither the word count nor a key is set, so the buffer call leaves the 0xAA bytes as they were
// and the stream call returns 0.
TEST(StreamCipher, ProcessingWithoutAKeyTouchesNothing) {
  CStreamCipher cipher;
  const Bytes input = RandomBytes(40, 21);
  Bytes output(40, 0xAA);
  cipher.CryptBuffer(input.data(), 40, output.data());
  EXPECT_EQ(output, Bytes(40, 0xAA));
  FileRun run(input, [&](std::FILE* in, std::FILE* out) { return cipher.CryptStream(in, out); });
  EXPECT_EQ(run.result, 0u);
  EXPECT_TRUE(run.output.empty());
}

TEST(StreamCipher, KeySetUpNeedsEightWordsAndClearForgetsThem) {
  CStreamCipher cipher;
  // SetKey returns 0 and keeps no key until the word count is exactly 8; 7 is refused too.
  EXPECT_EQ(cipher.SetKey(kKey), 0) << "no word count set yet";
  EXPECT_FALSE(cipher.HasKey());
  cipher.SetWordCount(7);
  EXPECT_EQ(cipher.SetKey(kKey), 0);
  EXPECT_FALSE(cipher.HasKey());
  cipher.SetWordCount(8);
  EXPECT_EQ(cipher.SetKey(kKey), 32);
  EXPECT_TRUE(cipher.HasKey());

  // Clear(true) forgets the key but keeps the word count, so SetKey works again at once;
  // Clear(false) also resets the word count to -1.
  cipher.Clear(true);
  EXPECT_FALSE(cipher.HasKey());
  EXPECT_EQ(cipher.WordCount(), 8);
  EXPECT_EQ(cipher.SetKey(kKey), 32);
  cipher.Clear(false);
  EXPECT_FALSE(cipher.HasKey());
  EXPECT_EQ(cipher.WordCount(), -1);
  EXPECT_EQ(cipher.SetKey(kKey), 0) << "the word count must be set again after a full clear";
}

TEST(StreamCipher, SingleRoundModesStepAsComputedByHand) {
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<uint32_t> before, after;
  };
  // (1, 2), mode 1: multiply 1 * (2 + 5) = 7, 2 * (4 + odd(1)) = 10, rotate: 7 << 5 = 224,
  // 10 << 5 = 320. Mode 2: rotate to (32, 64), multiply 32 * (64 + 5) = 2208,
  // 64 * (128 + odd(32)) = 64 * 161 = 10304.
  const Case cases[] = {
      {"mode 1, two words", 1, {1, 2}, {224, 320}},
      {"mode 2, two words", 2, {1, 2}, {2208, 10304}},
      {"mode 1, three words",
       1,
       {0x89ABCDEF, 0x12345678, 0xFEDCBA98},
       {0x4809FDBF, 0x387AB31D, 0xCCB6CB1A}},
      {"mode 2, three words",
       2,
       {0x89ABCDEF, 0x12345678, 0xFEDCBA98},
       {0x4C57AC72, 0x9D8F38C1, 0x077D362F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStreamCipher cipher;
    // Here Step works on a two- or three-word array, using the word count set just below.
    ASSERT_TRUE(cipher.SetMode(c.mode));
    cipher.SetWordCount(static_cast<int32_t>(c.before.size()));
    std::vector<uint32_t> state = c.before;
    cipher.Step(state.data());
    EXPECT_EQ(state, c.after);
  }
  CStreamCipher cipher;
  // The mode 4 is refused, and Mode() still reports 3.
  EXPECT_FALSE(cipher.SetMode(4));
  EXPECT_EQ(cipher.Mode(), 3);
}

TEST(StreamCipher, SingleRoundModesDriveTheKeystreamToo) {
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    CStreamCipher cipher;
    ASSERT_TRUE(cipher.SetMode(mode));
    Key(cipher);
    uint32_t state[8];
    cipher.GetInitialState(state);
    // Two zero blocks give the first two keystream blocks. The cipher steps once between them,
    // which the loop reproduces by stepping the initial state with the cipher's own single-round
    // Step.
    const Bytes zeros(32, 0);
    Bytes stream(32);
    cipher.CryptBuffer(zeros.data(), 32, stream.data());
    for (int block = 0; block < 2; ++block) {
      for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(stream[16 * static_cast<size_t>(block) + i],
                  static_cast<uint8_t>(state[4 + i / 4] >> (8 * (i % 4))));
      cipher.Step(state);
    }
  }
}

// The first use picks the engine by measuring, unless the environment names one this CPU runs.
TEST(StreamCipher, EngineChoiceFollowsTheEnvironmentElseMeasures) {
  using Engine = CStreamCipher::Engine;
  // getenv's pointer can be invalidated by a later setenv, so the old value is copied into a
  // string first.
  const char* saved = std::getenv(CStreamCipher::kEngineVariable);
  const std::string previous = saved != nullptr ? saved : "";

  // Portable must be available here, so a fallback always has an engine to pick.
  EXPECT_TRUE(CStreamCipher::EngineAvailable(Engine::Portable));
  for (Engine engine : {Engine::Portable, Engine::DoubleShift, Engine::Avx512}) {
    const char* name = CStreamCipher::EngineName(engine);
    ::setenv(CStreamCipher::kEngineVariable, name, 1);
    const Engine chosen = CStreamCipher::DetectEngine();
    // An engine the CPU cannot run falls back to a measured choice among those it can.
    if (CStreamCipher::EngineAvailable(engine)) {
      EXPECT_EQ(chosen, engine) << name;
    } else {
      EXPECT_TRUE(CStreamCipher::EngineAvailable(chosen)) << name;
    }
  }
  // So does an unknown name; names are matched exactly.
  for (const char* value : {"fastest", "", "Portable", "avx512 "}) {
    ::setenv(CStreamCipher::kEngineVariable, value, 1);
    // Each of these values still yields an engine this CPU can run.
    EXPECT_TRUE(CStreamCipher::EngineAvailable(CStreamCipher::DetectEngine())) << value;
  }
  ::unsetenv(CStreamCipher::kEngineVariable);
  // With the variable unset, the measured choice must still be available.
  EXPECT_TRUE(CStreamCipher::EngineAvailable(CStreamCipher::DetectEngine()));

  // Restores a value that was set before; if none was, the variable stays unset.
  if (saved != nullptr) ::setenv(CStreamCipher::kEngineVariable, previous.c_str(), 1);
}

}  // namespace
}  // namespace sorvane
