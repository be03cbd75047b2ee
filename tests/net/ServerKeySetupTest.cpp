// The server key set-up: the login page's rule, the key name from the mail address, the
// storage folder's refusals, and what each result of the service's key-pair job leads to.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "net/LocalKeyPairMaker.h"
#include "net/ServerKeySetupFlow.h"
#include "tests/net/FlowsSupport.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using Outcome = ServerKeySetup::Outcome;

// Literal texts, compared with what the flow shows and asks.
constexpr const char* kSystemErrorExit = "システムエラーです。SORVANEを終了します。";
constexpr const char* kReplaceAsk =
    "既に公開鍵がフェロリンクに登録されています。\n新しく公開鍵を作成しフェロリンクへ登録を行います"
    "か？";

// Counts the key pairs made and lets them be made for real, or refuses.
class CountingMaker : public ILocalKeyPairMaker {
 public:
  explicit CountingMaker(IUserInterface& ui) : real_(ui) {}
  bool MakeKeyPair(const fs::path& publicKeyFile, const fs::path& privateKeyFile) override {
    ++calls;
    // Every call is counted, refused ones too. A refusal writes no file; otherwise the real maker
    // writes the pair.
    return refuse ? false : real_.MakeKeyPair(publicKeyFile, privateKeyFile);
  }
  int calls = 0;
  bool refuse = false;

 private:
  CLocalKeyPairMaker real_;
};

bool WritableByAnyone(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  // 0222 tests the owner, group and other write bits, so false means nobody may write. A failed
  // stat leaves the mode zero and also gives false.
  return (info.st_mode & 0222) != 0;
}

class ServerKeySetupTest : public FlowsTest {
 protected:
  void SetUp() override {
    FlowsTest::SetUp();
    // The key folder is made after the base SetUp, inside its temporary dir.
    fs::create_directory(folder);
  }

  // Each call builds a new flow, while maker, and so its call count, is shared by all calls in one
  // test.
  ServerKeySetup Run(const ServiceSettings& settings, const std::string& password = kPassword) {
    CServerKeySetupFlow flow(ui, timer, settings, maker);
    return flow.Run(kMail, password, folder);
  }

  std::string RegisteredKey() const {
    tools::TestAccount account;
    // A missing account fails the test and returns an empty text.
    EXPECT_TRUE(service.FindAccount(kMail, &account));
    return account.publicKeyHex;
  }

  fs::path folder = dir / "keys";
  CountingMaker maker{ui};
};

TEST(ServerKeyNames, KeyNameIsTheMailAddressBeforeItsAtSign) {
  struct Case {
    const char* mail;
    const char* name;
    bool usable;
  };
  const Case cases[] = {
      {"a.b c@x.jp", "a_b_c", true},
      {"taro@example.jp", "taro", true},
      {"first.last@sub.example.jp", "first_last", true},
      {"x@y@z", "x", true},
      {"no-at-sign", "no-at-sign", true},
      {"@example.jp", "", false},
      {"a/b@example.jp", "a/b", false},
      {"a\\b@example.jp", "a\\b", false},
  };
  // KeyNameFromMail keeps what precedes the first '@' (the whole text if there is none), with '.'
  // and ' ' turned into '_'. IsUsableKeyName refuses an empty name and one containing '/' or '\\'.
  for (const Case& c : cases) {
    EXPECT_EQ(CServerKeySetupFlow::KeyNameFromMail(c.mail), c.name) << c.mail;
    EXPECT_EQ(CServerKeySetupFlow::IsUsableKeyName(c.name), c.usable) << c.mail;
  }
  // The private file adds "Private.vpri" to the name; the public one adds ".vpub".
  EXPECT_EQ(CServerKeySetupFlow::PrivateKeyPath("/k", "a_b_c"), fs::path("/k/a_b_cPrivate.vpri"));
  EXPECT_EQ(CServerKeySetupFlow::PublicKeyPath("/k", "a_b_c"), fs::path("/k/a_b_c.vpub"));
  // 60 characters are usable, 61 are not.
  EXPECT_TRUE(CServerKeySetupFlow::IsUsableKeyName(std::string(60, 'k')));
  EXPECT_FALSE(CServerKeySetupFlow::IsUsableKeyName(std::string(61, 'k')));
}

TEST_F(ServerKeySetupTest, PasswordOfFiveCharactersIsRefusedSixIsTried) {
  AddAccount();
  struct Case {
    const char* mail;
    const char* password;
    bool tried;
  };
  const Case cases[] = {
      {kMail, "12345", false},      {kMail, "123456", true},
      {"", "123456", false},        {kMail, "パスワード", false},  // five characters, fifteen bytes
      {kMail, "パスワード1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    // Passwords are counted in characters, not bytes. Refused input never reaches the service and
    // gets its own message, while accepted input is sent and fails as a wrong login.
    EXPECT_EQ(CServerKeySetupFlow::LoginInputAcceptable(c.mail, c.password), c.tried);
    // A fresh interface per case keeps each case's messages apart.
    ui = RecordingUserInterface();
    const size_t before = service.Requests().size();
    CServerKeySetupFlow flow(ui, timer, Settings(), maker);
    EXPECT_FALSE(flow.Login(c.mail, c.password));  // no account has these passwords
    EXPECT_EQ(service.Requests().size() > before, c.tried);
    const std::vector<std::string> expected{
        c.tried ? "メールアドレス及びパスワードに誤りがあります"
                : "パスワード又はメールアドレスが正しく入力されていません。"};
    EXPECT_EQ(ui.MessageTexts(), expected);
  }
  CServerKeySetupFlow flow(ui, timer, Settings(), maker);
  EXPECT_TRUE(flow.Login(kMail, kPassword));
}

TEST_F(ServerKeySetupTest, StorageFolderRefusals) {
  CServerKeySetupFlow flow(ui, timer, Settings(), maker);
  const std::string mail = "a.b c@x.jp";
  EXPECT_FALSE(flow.CheckStorageFolder(dir / "nowhere", mail));
  EXPECT_FALSE(flow.CheckStorageFolder(folder, "a/b@x.jp"));
  EXPECT_TRUE(flow.CheckStorageFolder(folder, mail));
  WriteAll(folder / "a_b_cPrivate.vpri", {1});
  // An existing private file, or later public file, under the derived name is refused with the
  // same message.
  EXPECT_FALSE(flow.CheckStorageFolder(folder, mail));
  fs::remove(folder / "a_b_cPrivate.vpri");
  WriteAll(folder / "a_b_c.vpub", {1});
  EXPECT_FALSE(flow.CheckStorageFolder(folder, mail));
  const std::string exists =
      "指定されたフォルダには以前同じferrolink.testアカウントで作成したファイルが存在します。\n"
      "別のフォルダを新しく選択するか、この鍵を流用してください。";
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{
                                   "指定されたフォルダが存在しません。再度選択してください",
                                   "メールアドレスから鍵の名前を作れません（@"
                                   "の前が空か、長すぎるか、使えない文字を含んでいます）: a/b@x.jp",
                                   exists, exists}));
  // The refusal leaves the existing file as it was.
  EXPECT_EQ(ReadAll(folder / "a_b_c.vpub"), std::vector<uint8_t>{1});
}

TEST_F(ServerKeySetupTest, ResultZeroMakesThePublicKeyFromTheServersPrivateKey) {
  TempDir elsewhere;
  const KeyPairFiles serverMade = MakeKeyPairFiles(elsewhere.path(), "server");
  // The account holds a private key made elsewhere for the service to hand out; the key folder
  // stays empty until the flow writes.
  tools::TestAccount account{kMail, kPassword, "", ReadAll(serverMade.privateKey), "", false};
  service.AddAccount(account);

  const ServerKeySetup result = Run(Settings());
  ASSERT_EQ(result.outcome, Outcome::KeyPairReady);
  EXPECT_EQ(result.serverResult, 0);
  EXPECT_TRUE(result.fromService);
  EXPECT_EQ(result.keyName, "hanako");
  EXPECT_EQ(result.privateKeyFile, folder / "hanakoPrivate.vpri");
  EXPECT_EQ(result.publicKeyFile, folder / "hanako.vpub");
  EXPECT_EQ(result.ownerName, kMail);
  EXPECT_EQ(result.ownerMail, kMail);
  // The private file holds the service's bytes unchanged.
  EXPECT_EQ(ReadAll(result.privateKeyFile), ReadAll(serverMade.privateKey));
  // The public-key file equals the one the provider writes for the same key pair.
  const std::vector<uint8_t> publicFile = ReadAll(result.publicKeyFile);
  EXPECT_EQ(publicFile, ReadAll(serverMade.publicKey));
  ASSERT_EQ(publicFile.size(), 152u);
  EXPECT_EQ(publicFile[0], 0x94);
  // Byte 4 is type 6 and byte 15 ends the tag at 12 to 15, as in MakePublicKeyFile's layout.
  EXPECT_EQ(publicFile[4], 6);
  EXPECT_EQ(publicFile[15], '1');
  // Both files end up with no write permission for anyone.
  EXPECT_FALSE(WritableByAnyone(result.publicKeyFile));
  EXPECT_FALSE(WritableByAnyone(result.privateKeyFile));
  // The key came from the service, so no local pair was made.
  EXPECT_EQ(maker.calls, 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(ServerKeySetupTest, ResultFourMakesAKeyPairHereAndRegistersIt) {
  // An account with no stored key gives result 4, after which one pair is made here, without
  // asking, and registered.
  AddAccount();
  const ServerKeySetup result = Run(Settings());
  ASSERT_EQ(result.outcome, Outcome::KeyPairReady);
  EXPECT_EQ(result.serverResult, 4);
  EXPECT_EQ(result.registrationResult, 0);
  EXPECT_TRUE(result.registered);
  EXPECT_FALSE(result.fromService);
  EXPECT_EQ(maker.calls, 1);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(ReadAll(result.privateKeyFile).size(), 648u);
  // The service now holds the modulus text of the new public key.
  EXPECT_EQ(RegisteredKey(), ModulusText(result.publicKeyFile));
}

TEST_F(ServerKeySetupTest, ResultFiveAsksBeforeReplacingTheRegisteredKey) {
  const std::string old(256, 'e');
  AddAccount(old);

  // With a key already registered the result is 5 and the user is asked. Declining ends the
  // program with nothing made and the old key kept.
  ui.yesNoAnswers = {false};
  ServerKeySetup result = Run(Settings());
  EXPECT_EQ(result.outcome, Outcome::EndProgram);
  EXPECT_TRUE(result.declined);
  EXPECT_EQ(result.serverResult, 5);
  EXPECT_EQ(ui.questions, std::vector<std::string>{kReplaceAsk});
  EXPECT_EQ(maker.calls, 0);
  EXPECT_FALSE(fs::exists(folder / "hanako.vpub"));
  EXPECT_EQ(RegisteredKey(), old);

  ui = RecordingUserInterface();
  // A fresh interface answering yes; this time the key is replaced.
  ui.yesNoAnswers = {true};
  result = Run(Settings());
  ASSERT_EQ(result.outcome, Outcome::KeyPairReady);
  EXPECT_TRUE(result.registered);
  EXPECT_EQ(RegisteredKey(), ModulusText(folder / "hanako.vpub"));
}

TEST_F(ServerKeySetupTest, RegistrationResultThreeOr255EndsTheProgram) {
  struct Case {
    int status;
    const char* body;
    int registration;
  };
  // Registration fails either by HTTP status 404 (result 3) or by a 200 reply saying "fail"
  // (result 255).
  for (const Case& c : {Case{404, "gone", 3}, Case{200, "fail", 255}}) {
    SCOPED_TRACE(c.registration);
    ScriptedService scripted({{"connectcheck", 200, "connect"},
                              {"c=login", 200, "success"},
                              {"getsrvgenkey", 200, "nonkey"},
                              {"action_api_key_regkey", c.status, c.body}});
    // A new key folder per case, so files from the previous case do not stop the next.
    TempDir keys;
    ui = RecordingUserInterface();
    CServerKeySetupFlow flow(ui, timer, SettingsFor(scripted.BaseUrl()), maker);
    const ServerKeySetup result = flow.Run(kMail, kPassword, keys.path());
    EXPECT_EQ(result.outcome, Outcome::EndProgram);
    // declined stays false: the end comes from the service, not from the user.
    EXPECT_FALSE(result.declined);
    EXPECT_EQ(result.registrationResult, c.registration);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kSystemErrorExit});
  }
}

TEST_F(ServerKeySetupTest, FailuresWithoutAKeyPair) {
  AddAccount();
  // A local key pair that cannot be made leaves nothing usable: the program ends.
  maker.refuse = true;
  ServerKeySetup result = Run(Settings());
  EXPECT_EQ(result.outcome, Outcome::EndProgram);
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kSystemErrorExit});
  // No registration request was made.
  EXPECT_FALSE(AnyTargetContains(TargetsOf(service), "regkey"));

  // The key-pair job refusing the password (the login passed, the account changed since).
  ui = RecordingUserInterface();
  CServerKeySetupFlow flow(ui, timer, Settings(), maker);
  // SetUp is called directly with a wrong password, skipping the login.
  result = flow.SetUp(folder, kMail, "secret 2");
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_EQ(result.serverResult, 2);
  EXPECT_EQ(ui.MessageTexts(),
            std::vector<std::string>{"メールアドレス及びパスワードに誤りがあります"});

  // An error status from the service: the status is named, no result read.
  ui = RecordingUserInterface();
  // With status=404 the login itself fails, so Run stops at LoginRefused.
  result = Run(Settings("status=404"));
  EXPECT_EQ(result.outcome, Outcome::LoginRefused);
  ui = RecordingUserInterface();
  CServerKeySetupFlow offline(ui, timer, Settings("status=404"), maker);
  // Called directly, SetUp reports -1 and names the HTTP status.
  result = offline.SetUp(folder, kMail, kPassword);
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_EQ(result.serverResult, -1);
  EXPECT_EQ(ui.MessageTexts(),
            std::vector<std::string>{TrFormat(TextId::ServiceHttpStatus, "ferrolink.test", 404L)});
  // None of the failures left a file in the key folder.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(ServerKeyFiles, PublicKeyIsNotMadeFromSomethingElse) {
  TempDir dir;
  // 600 bytes is short of a private-key file's 648.
  WriteAll(dir / "short.vpri", std::vector<uint8_t>(600, 7));
  std::vector<uint8_t> wrongType(648, 0);
  // Full size, but the type byte is 6, the value MakePublicKeyFile uses.
  wrongType[0] = 0x54;
  wrongType[1] = 0x02;
  wrongType[4] = 6;
  WriteAll(dir / "wrong.vpri", wrongType);
  for (const char* name : {"short.vpri", "wrong.vpri", "missing.vpri"}) {
    EXPECT_FALSE(CServerKeySetupFlow::WritePublicKeyFromPrivate(dir / name, dir / "out.vpub"))
        << name;
    // No output file is left after any refusal.
    EXPECT_FALSE(fs::exists(dir / "out.vpub")) << name;
  }
}

// The local maker words the provider's failure itself: the key file with the system's reason,
// then the export failure; nothing is left behind.
TEST(LocalKeyPairMaker, UnwritableFolderShowsTheSystemsReasonThenTheExportFailure) {
  TheCatalogue().SetLanguage(Language::Japanese);
  TempDir dir;
  RecordingUserInterface ui;
  CLocalKeyPairMaker maker(ui);
  // The parent folder does not exist, so writing fails with ENOENT.
  const fs::path publicKey = dir / "missing" / "taro.vpub";
  EXPECT_FALSE(maker.MakeKeyPair(publicKey, dir / "missing" / "taroPrivate.vpri"));
  const std::string file = publicKey.string();
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{
                TrFormat(TextId::CryptoKeyFileWriteFailed, file.c_str(), std::strerror(ENOENT)),
                Tr(TextId::KeyExportFailed)}));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace sorvane::test
