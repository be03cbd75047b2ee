// The key status check with its follow-up registration: every branch of the status result,
// the password retry, interruptions, and the registration window's check.

#include <gtest/gtest.h>

#include "net/KeyRegistrationFlow.h"
#include "net/UrlOpener.h"
#include "tests/net/FlowsSupport.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

// Exact user-facing texts that the tests compare in full, so any wording change in them makes
// these tests fail.
constexpr const char* kUploadDone = "フェロリンクへの公開鍵のアップロードが完了しました。";
constexpr const char* kKeyIsCurrentAsk =
    "現在、SORVANEで利用されている公開鍵が最新です。\nこの公開鍵をフェロリンクへ登録しますか？";
constexpr const char* kKeyUpdatedAsk =
    "フェロリンクで公開鍵の更新が行われました。\nSORVANEでこの公開鍵を利用するためには、再度設定を"
    "行う必要があります。\n再設定を行いますか？";

// Each test gets a new key pair in the temporary folder, and a registered key is compared with
// that pair's modulus.
class KeyRegistrationFlowTest : public FlowsTest {
 protected:
  void SetUp() override {
    FlowsTest::SetUp();
    keys = MakeKeyPairFiles(dir.path(), "hanako");
  }

  // A new flow per call means no codes carry over; lastStatus and lastRegistration always hold
  // those of the latest call.
  KeyRegistrationOutcome CheckAndRegister(const ServiceSettings& settings) {
    CKeyRegistrationFlow flow(ui, prompt, timer, settings);
    const KeyRegistrationOutcome outcome = flow.CheckAndRegister(kMail, keys.publicKey);
    lastStatus = flow.LastStatusCode();
    lastRegistration = flow.LastRegistrationCode();
    return outcome;
  }

  // Reads the key the test service holds for kMail; it is empty while nothing has been registered.
  std::string RegisteredKey() const {
    tools::TestAccount account;
    EXPECT_TRUE(service.FindAccount(kMail, &account));
    return account.publicKeyHex;
  }

  KeyPairFiles keys;
  ScriptedPasswordPrompt prompt;
  // -1 marks a code not yet copied from any flow.
  int lastStatus = -1;
  int lastRegistration = -1;
};

// An account with no key makes the status check give 4, and registration follows without any
// question.
TEST_F(KeyRegistrationFlowTest, NoKeyOnTheServiceGoesStraightToRegistration) {
  AddAccount();
  prompt.answers = {std::string(kPassword)};
  EXPECT_EQ(CheckAndRegister(Settings()), KeyRegistrationOutcome::Registered);
  EXPECT_EQ(lastStatus, 4);
  EXPECT_EQ(lastRegistration, 0);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kUploadDone});
  EXPECT_EQ(ui.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(RegisteredKey(), ModulusText(keys.publicKey));
  // The prompt caption is the host name from the settings, not the URL.
  EXPECT_EQ(prompt.captions, std::vector<std::string>{"ferrolink.test"});
}

TEST_F(KeyRegistrationFlowTest, EveryStatusBranch) {
  struct Case {
    const char* reply;         // the service's key-status reply
    std::deque<bool> answers;  // answers to the question, when one is asked
    KeyRegistrationOutcome outcome;
    int status;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
  };
  // The account starts with 256 'a' digits, so a registration shows up as the change to the real
  // modulus.
  const std::string other(256, 'a');
  const Case cases[] = {
      // The word itself, sent with status 200: the service answered, but not as it should.
      {"httperror",
       {},
       KeyRegistrationOutcome::NetworkUnavailable,
       1,
       {},
       {TrFormat(TextId::ServiceUnexpectedReply, "ferrolink.test")}},
      {"dberr",
       {},
       KeyRegistrationOutcome::ServerFault,
       3,
       {},
       {"フェロリンクのサービスサーバに障害が発生しています。\n時間を置いて再度お試しください。"}},
      {"keyreg", {true}, KeyRegistrationOutcome::Registered, 5, {kKeyIsCurrentAsk}, {kUploadDone}},
      {"keyreg", {false}, KeyRegistrationOutcome::Declined, 5, {kKeyIsCurrentAsk}, {}},
      {"samekeyreg",
       {},
       KeyRegistrationOutcome::AlreadyRegistered,
       6,
       {},
       {"既にこの公開鍵はフェロリンクに登録されています。"}},
      {"passkeyold",
       {true},
       KeyRegistrationOutcome::Registered,
       7,
       {kKeyUpdatedAsk},
       {kUploadDone}},
      {"passkeyold", {false}, KeyRegistrationOutcome::Declined, 7, {kKeyUpdatedAsk}, {}},
      // An unrecognised reply leaves the result code alone and the flow registers.
      {"maintenance", {}, KeyRegistrationOutcome::Registered, 0, {}, {kUploadDone}},
  };
  // Each case gets its own service and account, so replies and registrations cannot leak from one
  // case into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    tools::CTestService caseService;
    ASSERT_TRUE(caseService.Start(0));
    tools::TestAccount account{kMail, kPassword, other, {}, c.reply, false};
    caseService.AddAccount(account);
    // A new recording interface per case, so only this case's questions and messages are compared.
    ui = RecordingUserInterface();
    ui.yesNoAnswers = c.answers;
    prompt.answers = {std::string(kPassword)};

    EXPECT_EQ(CheckAndRegister(SettingsFor(caseService.BaseUrl())), c.outcome);
    EXPECT_EQ(lastStatus, c.status);
    EXPECT_EQ(ui.questions, c.questions);
    EXPECT_EQ(ui.MessageTexts(), c.messages);
    // The registration request is sent only when the outcome is Registered, and only then does the
    // stored key change.
    const bool registered = c.outcome == KeyRegistrationOutcome::Registered;
    EXPECT_EQ(AnyTargetContains(TargetsOf(caseService), "action_api_key_regkey"), registered);
    tools::TestAccount after;
    ASSERT_TRUE(caseService.FindAccount(kMail, &after));
    EXPECT_EQ(after.publicKeyHex, registered ? ModulusText(keys.publicKey) : other);
    caseService.Stop();
  }
}

// A key-status request answered with HTTP status 500 is reported as such, not as a network
// that cannot be reached.
TEST_F(KeyRegistrationFlowTest, AnErrorStatusIsNamed) {
  // The connection check passes, but the key-status request gets 500; the outcome stays
  // NetworkUnavailable while the message names status 500.
  ScriptedService failing(
      {{"connectcheck", 200, "connect"}, {"c=getkeystatus", 500, "Internal Server Error"}});
  prompt.answers = {std::string(kPassword)};
  EXPECT_EQ(CheckAndRegister(SettingsFor(failing.BaseUrl())),
            KeyRegistrationOutcome::NetworkUnavailable);
  EXPECT_EQ(ui.MessageTexts(),
            std::vector<std::string>{TrFormat(TextId::ServiceHttpStatus, "ferrolink.test", 500L)});
}

TEST_F(KeyRegistrationFlowTest, WrongPasswordLeadsBackToThePrompt) {
  AddAccount();
  // The wrong password first and the right one second: the flow asks again, giving two captions
  // and the wrong-password message before the upload message.
  prompt.answers = {std::string("secret 2"), std::string(kPassword)};
  EXPECT_EQ(CheckAndRegister(Settings()), KeyRegistrationOutcome::Registered);
  EXPECT_EQ(prompt.captions.size(), 2u);
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{"パスワードが正しくありません。", kUploadDone}));

  // Giving up after a refusal.
  ui = RecordingUserInterface();
  // Only the wrong answer is queued, so any further prompt would cancel; the outcome is
  // WrongPassword.
  prompt.answers = {std::string("secret 2")};
  EXPECT_EQ(CheckAndRegister(Settings()), KeyRegistrationOutcome::WrongPassword);
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"パスワードが正しくありません。"});

  // Cancelling the first prompt sends nothing.
  const size_t before = service.Requests().size();
  prompt.answers.clear();
  EXPECT_EQ(CheckAndRegister(Settings()), KeyRegistrationOutcome::PromptCancelled);
  // An unchanged request count proves that cancelling sends nothing.
  EXPECT_EQ(service.Requests().size(), before);
}

TEST_F(KeyRegistrationFlowTest, NetworkFailuresInterruptWithTheWatchdogsMessage) {
  AddAccount();
  // A hanging request gets the network advice; a connection check answered with an error
  // status names the status instead.
  const std::string networkAdvice =
      "ネットワークに接続できません。\nネットワークの設定及び、InternetExplorerの設定をご確認くださ"
      "い"
      "。";
  struct Case {
    const char* directives;
    bool holds;  // the service holds the request: fake time may pass while it waits
    std::string firstMessage;
  };
  // Two cases: a connection check answered with 404, and a request the service holds for 30 s.
  for (const Case& c :
       {Case{"status=404", false, TrFormat(TextId::ServiceHttpStatus, "ferrolink.test", 404L)},
        Case{"hold=30000", true, networkAdvice}}) {
    SCOPED_TRACE(c.directives);
    // Only a held request may let the clock run on; an answered one must be read first.
    timer.hanging = [this, holds = c.holds] { return holds && !service.Requests().empty(); };
    ui = RecordingUserInterface();
    prompt.answers = {std::string(kPassword)};
    // Both cases end Interrupted, with the cause first and the interruption notice second.
    EXPECT_EQ(CheckAndRegister(Settings(c.directives)), KeyRegistrationOutcome::Interrupted);
    EXPECT_EQ(ui.MessageTexts(),
              (std::vector<std::string>{c.firstMessage, "処理が中断されました。"}));
  }
  // Neither case registered anything, so the account's key is still empty.
  EXPECT_EQ(RegisteredKey(), "");
}

TEST_F(KeyRegistrationFlowTest, RegistrationHttpErrorIsThreeWhereTheStatusCheckGivesOne) {
  // The status check's "httperror" is code 1 (see the branch table); the registration's own
  // network failure is code 3, and the user is told what the service answered.
  ScriptedService scripted({{"connectcheck", 200, "connect"},
                            {"getkeystatus", 200, "nonkey"},
                            {"action_api_key_regkey", 404, "gone"}});
  // The rules give "nonkey" to the status check, which is code 4, and 404 to the registration
  // request.
  prompt.answers = {std::string(kPassword)};
  EXPECT_EQ(CheckAndRegister(SettingsFor(scripted.BaseUrl())),
            KeyRegistrationOutcome::RegistrationFailed);
  EXPECT_EQ(lastStatus, 4);
  // The registration's own HTTP failure is code 3.
  EXPECT_EQ(lastRegistration, 3);
  EXPECT_EQ(ui.MessageTexts(),
            std::vector<std::string>{TrFormat(TextId::ServiceHttpStatus, "ferrolink.test", 404L)});
  EXPECT_TRUE(AnyTargetContains(scripted.Targets(), "action_api_key_regkey"));
}

TEST_F(KeyRegistrationFlowTest, UnreadableKeyFileStopsBeforeAnythingIsSent) {
  AddAccount();
  // Forty 0x01 bytes do not form a readable public key file.
  WriteAll(dir / "broken.vpub", std::vector<uint8_t>(40, 1));
  prompt.answers = {std::string(kPassword)};
  CKeyRegistrationFlow flow(ui, prompt, timer, Settings());
  EXPECT_EQ(flow.CheckAndRegister(kMail, dir / "broken.vpub"),
            KeyRegistrationOutcome::KeyFileUnreadable);
  // Register with a missing file fails the same way, without prompting or sending.
  EXPECT_EQ(flow.Register(kMail, kPassword, dir / "missing.vpub"),
            KeyRegistrationOutcome::KeyFileUnreadable);
  EXPECT_TRUE(prompt.captions.empty());
  EXPECT_TRUE(service.Requests().empty());
  // One message per failed call; the first names the unreadable file's full path.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text,
            "公開鍵ファイルを読み込めません: " + (dir / "broken.vpub").string());
}

TEST_F(KeyRegistrationFlowTest, PlainRegistration) {
  AddAccount();
  CKeyRegistrationFlow flow(ui, prompt, timer, Settings());
  // Register takes the password directly, so the prompt is not used.
  EXPECT_EQ(flow.Register(kMail, kPassword, keys.publicKey), KeyRegistrationOutcome::Registered);
  EXPECT_EQ(RegisteredKey(), ModulusText(keys.publicKey));
  // A wrong password makes the registration fail with code 255.
  EXPECT_EQ(flow.Register(kMail, "secret 2", keys.publicKey),
            KeyRegistrationOutcome::RegistrationFailed);
  EXPECT_EQ(flow.LastRegistrationCode(), 255);
}

TEST(RegistrationPageTest, NameAndMailMustBeGivenBeforeThePageOpens) {
  std::vector<std::string> opened;
  // Records opened URLs instead of opening them; the previous opener is put back at the end.
  const UrlOpenFunction previous = SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  RecordingUserInterface ui;
  ServiceSettings settings;
  ASSERT_TRUE(settings.SetBaseUrl("https://ferrolink.test/"));
  const std::string key(256, 'c');
  // An empty name or an empty mail each refuses with its own message and opens nothing.
  EXPECT_FALSE(CKeyRegistrationFlow::OpenRegistrationPage(ui, settings, "", "a@b.jp", key, 1));
  EXPECT_FALSE(CKeyRegistrationFlow::OpenRegistrationPage(ui, settings, "Hanako", "", key, 1));
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{"公開鍵の持ち主の名前を指定してください",
                                      "公開鍵の持ち主のメールアドレスを指定してください"}));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(CKeyRegistrationFlow::OpenRegistrationPage(ui, settings, "Hanako", "a@b.jp", key,
                                                         1700000000));
  ASSERT_EQ(opened.size(), 1u);
  // The URL begins with the base followed by "d/?pk=<key>&ma=<mail>&nm="; how the name is encoded
  // is not checked here.
  EXPECT_EQ(opened[0].rfind("https://ferrolink.test/d/?pk=" + key + "&ma=a@b.jp&nm=", 0), 0u)
      << opened[0];
  // The time argument appears as gt=1700000000, followed by op=1&pt=0.
  EXPECT_NE(opened[0].find("&gt=1700000000&op=1&pt=0"), std::string::npos) << opened[0];
  SetUrlOpener(previous);
}

}  // namespace
}  // namespace sorvane::test
