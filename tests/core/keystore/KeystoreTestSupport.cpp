/*
 * Makes RSA key pairs through the key-pair maker and keeps their file images in a process-wide map
 * behind a mutex, so each name costs one generation per test program; InstallKeyPair and
 * PutPublicKey only copy those bytes into folders. KeyHome and MakeAuthKeyAs build on the cache. A
 * certifier's folder is made once inside a static temporary folder, and an auth key is then made
 * by a throwaway key manager set to that certifier's key files and owner data. The fixture
 * constructor installs Hana before pointing its key manager at her files.
 */
#include "tests/core/keystore/KeystoreTestSupport.h"

#include <map>
#include <mutex>

#include "core/crypto/KeyPairMaker.h"
#include "core/keystore/KeyAuthenticator.h"
#include "platform/LittleEndian.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// The key files are written into a temporary folder that is removed on return, so only the bytes
// read back survive; any failing step throws instead of yielding an empty pair.
KeyPairImages MakeKeyPair() {
  TempDir dir;
  CKeyPairMaker maker;
  if (!maker.GenerateKeyPair() || !maker.ExportPublicKey(dir / "k.vpub") ||
      !maker.ExportPrivateKey(dir / "k.vpri")) {
    throw std::runtime_error("key pair generation failed");
  }
  return KeyPairImages{ReadAll(dir / "k.vpub"), ReadAll(dir / "k.vpri")};
}

}  // namespace

const KeyPairImages& CachedKeyPair(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, KeyPairImages> cache;
  // Generation runs while the lock is held, so two threads asking for the same new name get one
  // pair; the returned reference stays valid because std::map never moves its nodes on insert.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(name);
  // If MakeKeyPair throws, nothing is inserted and a later call for the same name tries again.
  if (it == cache.end()) it = cache.emplace(name, MakeKeyPair()).first;
  return it->second;
}

void InstallKeyPair(const fs::path& folder, const std::string& name) {
  const KeyPairImages& pair = CachedKeyPair(name);
  WriteAll(folder / (name + ".vpub"), pair.publicFile);
  WriteAll(folder / (name + "Private.vpri"), pair.privateFile);
}

std::vector<uint8_t> BlobOfImage(const std::vector<uint8_t>& image) {
  // Skips the 4-byte length word at the front; the image must hold at least those 4 bytes.
  return std::vector<uint8_t>(image.begin() + 4, image.end());
}

void WriteMiniContainer(const fs::path& file, const std::vector<uint8_t>& senderKeyFile,
                        size_t bodyLength) {
  // Layout: bodyLength bytes of 0x5A, 80 bytes of 0x11, the key file, a 256-byte slot of 0x22,
  // then the trailer. With the default body of 100 and a 152-byte key file that is 100 + 80 + 152
  // + 256 + 48 = 636 bytes.
  std::vector<uint8_t> bytes(bodyLength, 0x5A);
  bytes.insert(bytes.end(), 80, 0x11);
  bytes.insert(bytes.end(), senderKeyFile.begin(), senderKeyFile.end());
  bytes.insert(bytes.end(), 256, 0x22);
  std::vector<uint8_t> trailer(48, 0);
  trailer[0] = 'Z';
  trailer[1] = 'Q';
  trailer[2] = 'F';
  trailer[3] = '!';
  StoreU32(trailer.data() + 4, 1);
  // Offset 16 of the 48-byte trailer is 32 bytes before the end of the file, where the header says
  // the body length sits.
  StoreU32(trailer.data() + 16, static_cast<uint32_t>(bodyLength));
  trailer[34] = 1;
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  WriteAll(file, bytes);
}

fs::path KeyHome(const std::string& certifier) {
  static TempDir homes;
  const fs::path home = homes / certifier;
  // Only the public key file is checked; the static TempDir keeps every home until the program
  // ends.
  if (!fs::exists(home / (certifier + ".vpub"))) {
    fs::create_directories(home);
    InstallKeyPair(home, certifier);
  }
  return home;
}

fs::path MakeAuthKeyAs(const std::string& certifier, const fs::path& certifiedKey,
                       const SYSTEMTIME& expiry) {
  const fs::path home = KeyHome(certifier);
  RecordingUserInterface ui;
  CKeyManager keys(ui);
  // The manager gets the certifier's own key files and owner data, so the auth key is made in the
  // certifier's name.
  keys.SetOwnKeyFiles(home / (certifier + ".vpub"), home / (certifier + "Private.vpri"));
  keys.SetOwner(certifier + " san", certifier + "@example.jp");
  CKeyAuthenticator authenticator(keys, ui);
  const fs::path made = authenticator.MakeAuthKey(certifiedKey, true, expiry);
  // An empty path from MakeAuthKey marks failure.
  if (made.empty()) throw std::runtime_error("auth key could not be made");
  return made;
}

KeyStoreTest::KeyStoreTest() {
  // Hana's files are written first, so the paths handed to SetOwnKeyFiles name files that exist.
  InstallKeyPair(App(), "Hana");
  keys.SetApplicationFolder(App());
  keys.SetOwnKeyFiles(App() / "Hana.vpub", App() / "HanaPrivate.vpri");
  keys.SetOwner("Hana Sato", "hana@example.jp");
}

void KeyStoreTest::OpenHanaFolder() {
  // The folder is created before SelectKeyFolder so that there is a KeyList_Hana for it to select.
  fs::create_directories(ListFolder());
  keys.SelectKeyFolder("Hana");
  keys.SetOwner("Hana Sato", "hana@example.jp");
}

fs::path KeyStoreTest::PutPublicKey(const fs::path& folder, const std::string& name) {
  const fs::path file = folder / (name + ".vpub");
  WriteAll(file, CachedKeyPair(name).publicFile);
  return file;
}

}  // namespace sorvane::test
