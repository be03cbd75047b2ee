// One-off generator of the program's built-in public keys (resources 339 to 346) and of the
// test-only stand-in for the maker's support key. It is not part of the build: the keys it
// printed once are compiled into core/keystore/BuiltInKeys.cpp, and the private halves of
// those eight pairs were thrown away on purpose. See README.md in this folder.
//
//   keygen_builtin              prints the C++ array definitions of eight fresh public keys
//   keygen_builtin --test-key DIR
//                               writes DIR/test_only_maker_key_DO_NOT_SHIP.vpub and .vpri

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/crypto/KeyPairMaker.h"

namespace {

// Prints why a step failed (the library's own text where it gave one) and passes the result on.
bool Succeeded(const sorvane::CryptoResult& result) {
  if (!result) {
    std::fprintf(stderr, "key generation failed (%d) %s\n", static_cast<int>(result.Code()),
                 result.SystemText().c_str());
  }
  return result.Ok();
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int PrintBuiltInKeys() {
  const std::filesystem::path temp = std::filesystem::temp_directory_path() / "keygen_builtin.vpub";
  std::printf("const uint8_t kBuiltInKeyFiles[kBuiltInKeyCount][kPublicKeyFileSize] = {\n");
  for (int id = 339; id <= 346; ++id) {
    sorvane::CKeyPairMaker maker;
    if (!Succeeded(maker.GenerateKeyPair()) || !Succeeded(maker.ExportPublicKey(temp))) return 1;
    const std::vector<uint8_t> file = ReadFile(temp);
    std::filesystem::remove(temp);
    if (file.size() != 152) return 1;
    std::printf("    // %d\n    {", id);
    for (size_t i = 0; i < file.size(); ++i) {
      if (i % 12 == 0) std::printf("\n        ");
      std::printf("0x%02X,%s", file[i], i % 12 == 11 ? "" : " ");
    }
    std::printf("\n    },\n");
  }
  std::printf("};\n");
  return 0;
}

int WriteTestKey(const std::filesystem::path& folder) {
  sorvane::CKeyPairMaker maker;
  const std::string base = "test_only_maker_key_DO_NOT_SHIP";
  if (!Succeeded(maker.GenerateKeyPair()) ||
      !Succeeded(maker.ExportPublicKey(folder / (base + ".vpub"))) ||
      !Succeeded(maker.ExportPrivateKey(folder / (base + ".vpri")))) {
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--test-key") == 0) return WriteTestKey(argv[2]);
  if (argc == 1) return PrintBuiltInKeys();
  std::fprintf(stderr, "usage: keygen_builtin [--test-key DIR]\n");
  return 2;
}
