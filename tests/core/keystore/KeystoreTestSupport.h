#pragma once
// Shared pieces of the key store tests: RSA key pairs made once per test program by the
// provider's key-pair maker (key generation is slow enough to matter), and a fixture that
// sets up an application folder with the own key pair "Hana" selected.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keystore/KeyManager.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {

// The two files of a cached key pair.
struct KeyPairImages {
  std::vector<uint8_t> publicFile;   // 152 bytes
  std::vector<uint8_t> privateFile;  // 648 bytes
};

// The key pair called name (any name; each is made on first use and kept).
const KeyPairImages& CachedKeyPair(const std::string& name);

// Writes <name>.vpub and <name>Private.vpri of the cached pair into folder.
void InstallKeyPair(const std::filesystem::path& folder, const std::string& name);

// The blob of a public key file image (after its length word).
std::vector<uint8_t> BlobOfImage(const std::vector<uint8_t>& image);

// A small container file: body, 80 sender bytes, the sender's public key file, one slot of
// 256 bytes and the 48-byte trailer whose body length sits 32 bytes before the end.
void WriteMiniContainer(const std::filesystem::path& file,
                        const std::vector<uint8_t>& senderKeyFile, size_t bodyLength = 100);

// The folder (alive for the whole test program) holding the key files of certifier, made on
// first use; its private key is <folder>/<certifier>Private.vpri.
std::filesystem::path KeyHome(const std::string& certifier);

// Makes, as the key pair certifier, the auth key for the public key file certifiedKey, beside
// it ("<certified>))<certifier>-auth.vpub"). The record carries certifier's identity, the name
// "<certifier> san", the address "<certifier>@example.jp" and expiry.
std::filesystem::path MakeAuthKeyAs(const std::string& certifier,
                                    const std::filesystem::path& certifiedKey,
                                    const SYSTEMTIME& expiry = SYSTEMTIME());

// An application folder that is also the key-pair root, with the key pair "Hana" selected,
// its key list folder opened and the owner's data set.
class KeyStoreTest : public ::testing::Test {
 protected:
  KeyStoreTest();

  std::filesystem::path App() const { return dir.path(); }
  std::filesystem::path ListFolder() const { return dir.path() / "KeyList_Hana"; }
  // Creates KeyList_Hana and opens it.
  void OpenHanaFolder();
  // Puts the public key of name (from the cache) into folder as <name>.vpub.
  std::filesystem::path PutPublicKey(const std::filesystem::path& folder, const std::string& name);

  FakeClock clock{2026, 1, 15, 12, 0, 0};
  TempDir dir;
  RecordingUserInterface ui;
  CKeyManager keys{ui};
};

}  // namespace sorvane::test
