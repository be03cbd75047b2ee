/*
 * Builds synthetic key files in memory. PutHeader fills the first 24 bytes. The public file
 * follows them with 128 modulus bytes counting up from a seed, and the private file adds 128
 * exponent bytes at 472 over a 0xEE fill. ExpectedModulusText gives the hex the key readers should
 * produce.
 */
#include "tests/net/NetFixture.h"

#include <cstdio>
#include <cstring>

#include "platform/LittleEndian.h"

namespace sorvane::test {
namespace {

void PutHeader(std::vector<uint8_t>& file, uint32_t length, uint8_t type, const char* magic) {
  StoreU32(file.data(), length);
  file[4] = type;
  file[5] = 2;
  StoreU32(file.data() + 8, 0xA400);
  std::memcpy(file.data() + 12, magic, 4);
  StoreU32(file.data() + 16, 1024);
  StoreU32(file.data() + 20, 65537);
}

}  // namespace

std::vector<uint8_t> MakePublicKeyFile(uint8_t seed) {
  std::vector<uint8_t> file(152, 0);
  PutHeader(file, 148, 6, "RSA1");
  for (size_t i = 0; i < 128; ++i) file[24 + i] = static_cast<uint8_t>(seed + i);
  return file;
}

std::vector<uint8_t> MakePrivateKeyFile(uint8_t seed, uint8_t exponentSeed) {
  std::vector<uint8_t> file(648, 0xEE);
  PutHeader(file, 596, 7, "RSA2");
  // Zeroed so these bytes match the public file, where the zero fill leaves them 0.
  file[6] = file[7] = 0;
  for (size_t i = 0; i < 128; ++i) file[24 + i] = static_cast<uint8_t>(seed + i);
  for (size_t i = 0; i < 128; ++i) file[472 + i] = static_cast<uint8_t>(exponentSeed + i);
  return file;
}

std::string ExpectedModulusText(uint8_t seed) {
  std::string text;
  // Counting i down from 127 prints the last stored byte first. The uint8_t cast wraps seed + i,
  // so seed 0xF0 starts with "6f".
  for (size_t i = 128; i-- > 0;) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<uint8_t>(seed + i)));
    text += pair;
  }
  return text;
}

}  // namespace sorvane::test
