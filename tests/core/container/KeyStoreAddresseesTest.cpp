/*
 * Checks how CKeyStoreAddressees, built over the fixture's key store, names the owner of a key
 * file, tells the user's own keys from others, and feeds CArchiveHistoryMan when it builds an
 * addressee table. Each test compares the returned name and mail with what the fixture registered.
 */
#include "core/container/ArchiveHistoryMan.h"
#include "core/container/KeyStoreAddressees.h"
#include "tests/core/container/AdaptersFixture.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using KeyKind = IAddresseeSource::KeyKind;
using Owner = IAddresseeSource::Owner;

class KeyStoreAddresseesTest : public AdaptersTest {
 protected:
  CKeyStoreAddressees addressees_{keys_};
};

// Owners are compared by name and mail only, so one expected pair covers whichever route OwnerOf
// took.
bool Same(const Owner& a, const Owner& b) { return a.name == b.name && a.mail == b.mail; }

TEST_F(KeyStoreAddresseesTest, OwnersComeFromTheRecipientListsThenFromTheKeyFile) {
  // A copy of Taro's auth key outside the lists is still Taro's key.
  const fs::path taroCopy = Inbox() / "copy-auth.vpub";
  fs::copy_file(taroAuthKey_, taroCopy);
  const fs::path fromSaburo = App() / "from-saburo";
  fs::create_directories(fromSaburo);
  // An auth key Saburo made for Hana in a folder outside the lists: the expected owner is read
  // from its record, not from a list entry.
  const fs::path saburoAuth = Authenticate(Saburo(), PutPublicKey(fromSaburo, Hana()));
  const fs::path saburoPlain = PutPublicKey(Inbox(), Saburo());

  struct Case {
    const char* what;
    fs::path file;
    KeyKind kind;
    Owner expected;
  } cases[] = {
      {"registered auth key", taroAuthKey_, KeyKind::Auth, {"Taro Y.", "taro@example.jp"}},
      {"copy of a registered key", taroCopy, KeyKind::Auth, {"Taro Y.", "taro@example.jp"}},
      {"plain key in a folder below",
       jiroKey_,
       KeyKind::Plain,
       {kJiroEntryName, "jiro@example.jp"}},
      {"unregistered auth key: its record",
       saburoAuth,
       KeyKind::Auth,
       {"Saburo Ito", "saburo@example.jp"}},
      {"unregistered public key: its name", saburoPlain, KeyKind::Plain, {"Saburo", ""}},
      {"missing file", Inbox() / "gone.vpub", KeyKind::Plain, {"", ""}},
  };
  // The missing file's case expects empty name and mail, so OwnerOf yields an empty owner instead
  // of failing.
  for (const Case& c : cases) {
    const Owner owner = addressees_.OwnerOf(c.file, c.kind);
    EXPECT_TRUE(Same(owner, c.expected)) << c.what << ": " << owner.name << " / " << owner.mail;
  }
}

TEST_F(KeyStoreAddresseesTest, TheUsersOwnKeysStandForTheUser) {
  const fs::path selfAuth = Authenticate(Hana(), App() / "Hana.vpub");
  EXPECT_TRUE(addressees_.IsOwnKey(App() / "Hana.vpub", KeyKind::Plain));
  EXPECT_TRUE(addressees_.IsOwnKey(selfAuth, KeyKind::Auth));
  EXPECT_FALSE(addressees_.IsOwnKey(taroAuthKey_, KeyKind::Auth));  // Taro's key, made for Hana
  EXPECT_FALSE(addressees_.IsOwnKey(jiroKey_, KeyKind::Plain));
  EXPECT_FALSE(addressees_.IsOwnKey(Inbox() / "gone.vpub", KeyKind::Plain));
  EXPECT_TRUE(Same(addressees_.Self(), Owner{"Hana Sato", "hana@example.jp"}));
}

TEST_F(KeyStoreAddresseesTest, TheAddresseeTableNamesEveryRecipientAndFindsTheUser) {
  const fs::path selfAuth = Authenticate(Hana(), App() / "Hana.vpub");
  CArchiveHistoryMan history;
  // The result 1 is the user's position in the table: selfAuth is the second of the three keys
  // given.
  EXPECT_EQ(history.BuildAddressees({taroAuthKey_, selfAuth, jiroKey_}, addressees_), 1);
  // Names are cut to the 20 bytes of an addressee entry.
  EXPECT_EQ(history.Names(), (std::vector<std::string>{"Taro Y.", "Hana Sato",
                                                       std::string(kJiroEntryName).substr(0, 19)}));
  EXPECT_EQ(history.Mails(),
            (std::vector<std::string>{"taro@example.jp", "hana@example.jp", "jiro@example.jp"}));

  CArchiveHistoryMan withoutUser;
  // With no key of the user among the recipients the result is -1.
  EXPECT_EQ(withoutUser.BuildAddressees({taroAuthKey_}, addressees_), -1);
}

}  // namespace
}  // namespace sorvane::test
