// Every fuzz target over its seeds and a fixed series of mutations of them (bit flips, cut and
// grown inputs, bytes repeated, the count fields at the front set to extreme values), so that
// each test run (also the sanitizer build) covers the parsers with malformed input. The series is
// deterministic: a failure names the input's number and can be repeated.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace sorvane::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

// One mutation of seed, chosen by the random source.
Bytes Mutate(const Bytes& seed, std::mt19937& random) {
  Bytes bytes = seed;
  const auto pick = [&](size_t n) {
    return n == 0 ? size_t{0} : static_cast<size_t>(random() % n);
  };
  switch (random() % 6) {
    case 0:  // flip a few bits
      for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n && !bytes.empty(); ++i)
        bytes[pick(bytes.size())] ^= static_cast<uint8_t>(1u << (random() % 8));
      break;
    case 1:  // cut the end off
      bytes.resize(pick(bytes.size() + 1));
      break;
    case 2:  // insert random bytes
      for (int i = 0, n = 1 + static_cast<int>(random() % 16); i < n; ++i)
        bytes.insert(bytes.begin() + static_cast<long>(pick(bytes.size() + 1)),
                     static_cast<uint8_t>(random()));
      break;
    case 3: {  // repeat a stretch
      if (bytes.empty()) break;
      const size_t from = pick(bytes.size());
      const size_t length = 1 + pick(bytes.size() - from);
      const Bytes stretch(bytes.begin() + static_cast<long>(from),
                          bytes.begin() + static_cast<long>(from + length));
      bytes.insert(bytes.begin() + static_cast<long>(pick(bytes.size() + 1)), stretch.begin(),
                   stretch.end());
      break;
    }
    case 4:  // an extreme 32-bit value where counts and lengths usually sit
      if (bytes.size() >= 4) {
        static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00FFFFFF};
        const uint32_t value = kValues[random() % 6];
        const size_t at = random() % 2 == 0
                              ? pick(std::min<size_t>(bytes.size() - 3, 16))
                              : bytes.size() - 4 - pick(std::min<size_t>(bytes.size() - 3, 48));
        for (int k = 0; k < 4; ++k)
          bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
      }
      break;
    default:  // random bytes of random length
      bytes.assign(pick(600), 0);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      break;
  }
  return bytes;
}

TEST(FuzzTargets, SeedsAndMutationsKeepEveryRule) {
  constexpr int kMutationsPerTarget = 1500;
  for (const FuzzTarget& target : AllFuzzTargets()) {
    SCOPED_TRACE(target.name);
    const std::vector<Bytes> seeds = target.seeds();
    ASSERT_FALSE(seeds.empty());
    std::string violation;
    for (const Bytes& seed : seeds) {
      EXPECT_TRUE(target.run(seed.data(), seed.size(), violation)) << "seed: " << violation;
    }
    std::mt19937 random(20261212);
    for (int n = 0; n < kMutationsPerTarget; ++n) {
      const Bytes input = Mutate(seeds[static_cast<size_t>(n) % seeds.size()], random);
      if (!target.run(input.data(), input.size(), violation)) {
        ADD_FAILURE() << "input " << n << " (" << input.size() << " bytes): " << violation;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace sorvane::fuzz
