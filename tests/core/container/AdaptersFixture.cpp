/*
 * Builds the key-store test fixtures. Four people get real key pairs, made on first use and shared
 * by the whole test program through a function-local static. Helpers read parts of a person's
 * public key file, and Authenticate lets one person certify a key file. The AdaptersTest
 * constructor gives Hana() a key store with an auth key from Taro() registered in the list folder
 * and Jiro()'s public key registered in a subfolder.
 */
#include "tests/core/container/AdaptersFixture.h"

#include <stdexcept>

#include "core/crypto/KeyPairMaker.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/KeyTag.h"
#include "platform/LittleEndian.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Members are set up in declaration order, so folder has to stay first: each Make call writes its
// files below it.
struct People {
  TempDir folder;
  Person hana = Make("Hana", "Hana Sato", "hana@example.jp");
  Person taro = Make("Taro", "Taro", "taro@example.jp");
  Person jiro = Make("Jiro", "Jiro", "jiro@example.jp");
  Person saburo = Make("Saburo", "Saburo Ito", "saburo@example.jp");

  // Writes <key>.vpub and <key>Private.vpri into folder/<key>; if any step fails it throws, and
  // the error carries on out of Everyone().
  Person Make(const std::string& key, const std::string& name, const std::string& mail) {
    const fs::path home = folder / key;
    fs::create_directories(home);
    Person person{key, name, mail, home / (key + ".vpub"), home / (key + "Private.vpri")};
    CKeyPairMaker maker;
    if (!maker.GenerateKeyPair() || !maker.ExportPublicKey(person.publicKey) ||
        !maker.ExportPrivateKey(person.privateKey))
      throw std::runtime_error("could not make the key pair of " + key);
    return person;
  }
};

// Built on the first call and then shared by every test; tests must only read these key files.
People& Everyone() {
  static People people;
  return people;
}

}  // namespace

std::vector<uint8_t> Person::PublicImage() const { return ReadAll(publicKey); }

std::vector<uint8_t> Person::PublicBlob() const {
  const std::vector<uint8_t> image = PublicImage();
  // The image begins with a 4-byte length read by LoadU32, and the blob is that many bytes after
  // it; a length of 148, for example, takes bytes 4 through 151.
  return std::vector<uint8_t>(image.begin() + 4, image.begin() + 4 + LoadU32(image.data()));
}

KeyIdentityDigest Person::Digest() const {
  const auto digest = KeyIdentityDigest::FromPrivateKeyFile(privateKey);
  if (!digest) throw std::runtime_error("no identity digest for " + key);
  return *digest;
}

uint32_t Person::KeyTag() const {
  const std::vector<uint8_t> blob = PublicBlob();
  // The tag is taken over the blob alone, without the 4-byte length prefix.
  return SenderKeyTag(blob.data(), blob.size());
}

const Person& Hana() { return Everyone().hana; }
const Person& Taro() { return Everyone().taro; }
const Person& Jiro() { return Everyone().jiro; }
const Person& Saburo() { return Everyone().saburo; }

fs::path Authenticate(const Person& certifier, const fs::path& certifiedKey) {
  RecordingUserInterface ui;
  // Sets up a short-lived key manager that acts as the certifier, with the certifier's own key
  // files and owner name.
  CKeyManager keys(ui);
  keys.SetOwnKeyFiles(certifier.publicKey, certifier.privateKey);
  keys.SetOwner(certifier.name, certifier.mail);
  CKeyAuthenticator authenticator(keys, ui);
  const fs::path made = authenticator.MakeAuthKey(certifiedKey, true, SYSTEMTIME());
  // An empty path from MakeAuthKey means no auth key was made.
  if (made.empty()) throw std::runtime_error("no auth key for " + certifiedKey.string());
  return made;
}

AdaptersTest::AdaptersTest() {
  fs::copy_file(Hana().publicKey, App() / "Hana.vpub");
  fs::copy_file(Hana().privateKey, App() / "HanaPrivate.vpri");
  fs::create_directories(Inbox());
  keys_.SetApplicationFolder(App());
  keys_.SetOwnKeyFiles(App() / "Hana.vpub", App() / "HanaPrivate.vpri");
  // SelectKeyFolder("Hana") must come after the application folder and own key files are set;
  // ListFolder() expects it to have made KeyList_Hana.
  if (keys_.SelectKeyFolder("Hana") == CKeyManager::kFolderCannotCreate)
    throw std::runtime_error("no key list folder");
  keys_.SetOwner(Hana().name, Hana().mail);

  // Taro authenticated Hana's public key and sent her the auth key; she registered it.
  const fs::path made = Authenticate(Taro(), PutPublicKey(Inbox(), Hana()));
  if (keys_.AddEntry("Taro Y.", "taro@example.jp", made) != CKeyManager::kAddDone)
    throw std::runtime_error("Taro's auth key could not be registered");
  keys_.SaveTables();
  // This assumes the registered auth key sits in the list folder under the same file name as made.
  taroAuthKey_ = ListFolder() / made.filename();

  // Jiro's plain public key, in a folder below the key list folder.
  const fs::path friends = ListFolder() / "friends";
  fs::create_directories(friends);
  jiroKey_ = PutPublicKey(friends, Jiro());
  // AddEntry goes to the folder opened last, so Jiro's entry is registered under friends. The
  // store is saved, then the list folder is opened again so each test starts there.
  keys_.OpenFolder(friends);
  if (keys_.AddEntry(kJiroEntryName, "jiro@example.jp", jiroKey_.filename()) !=
      CKeyManager::kAddDone)
    throw std::runtime_error("Jiro's key could not be registered");
  keys_.SaveTables();
  keys_.OpenFolder(ListFolder());
  // Drops the messages recorded during setup, so each test sees only its own.
  ui_.messages.clear();
}

fs::path AdaptersTest::PutPublicKey(const fs::path& folder, const Person& person) const {
  const fs::path target = folder / (person.key + ".vpub");
  // overwrite_existing lets the same person's key be put into one folder twice.
  fs::copy_file(person.publicKey, target, fs::copy_options::overwrite_existing);
  return target;
}

std::vector<CKeyManager::UserData> AdaptersTest::Table(const fs::path& folder, bool member) const {
  std::vector<CKeyManager::UserData> table;
  // member picks member.dat, otherwise pubkey_member.dat. The result of LoadListFile is not
  // checked, so the caller just gets whatever table holds afterwards.
  CKeyManager::LoadListFile(folder / (member ? "member.dat" : "pubkey_member.dat"), table);
  return table;
}

}  // namespace sorvane::test
