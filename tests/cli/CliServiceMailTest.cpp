// sorvane-cli service and mail, run as a program against the stand-in service on the loopback
// address, with a recorder script in place of the mail program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/EncryptionJob.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/cli/CliRun.h"
#include "tests/net/FlowsSupport.h"
#include "tests/support/MailRecording.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Runs the command-line program against the service of FlowsTest, using its own home folder inside
// dir and a recorder script in place of the mail program. The recorder's arguments land in
// dir/mail-args, which MailArgs reads back.
class CliFlowsTest : public FlowsTest {
 protected:
  void SetUp() override {
    FlowsTest::SetUp();
    // The folder passed with --home exists before the first run.
    fs::create_directory(home);
    recorder = dir / "record-mail.sh";
    WriteMailRecorder(recorder, dir / "mail-args");
  }

  // Runs sorvane-cli with --home and --service-url in front of args; standard input from the
  // given text (no terminal), output collected through files.
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = "",
             const std::map<std::string, std::string>& environment = {}) {
    // An empty serviceUrl targets the fixture's own service. A test sets serviceUrl to reach a
    // failing status, a closed port or an outside host.
    std::vector<std::string> all{"--home", home.string(), "--service-url",
                                 serviceUrl.empty() ? service.BaseUrl() : serviceUrl};
    all.insert(all.end(), args.begin(), args.end());
    // Standard input is taken from a file, so the input text is written anew on each call.
    WriteAll(dir / "stdin.txt", std::vector<uint8_t>(input.begin(), input.end()));
    CliLaunch launch;
    launch.stdinFile = (dir / "stdin.txt").string();
    launch.setVariables = environment;
    // Removing these keeps the environment of the test runner from choosing the mail program, the
    // service or the home. A variable passed in environment still reaches the child, because
    // ChildEnvironment appends set variables after the removal.
    launch.removedVariables = {"SORVANE_MAIL_COMMAND", "SORVANE_SERVICE_URL", "SORVANE_HOME"};
    return RunCli(all, dir, launch);
  }

  // The arguments the recorder received (empty when it did not run).
  std::vector<std::string> MailArgs() const { return RecordedMailArgs(dir / "mail-args"); }

  // EXPECT rather than ASSERT, so a missing account fails the test but still returns the default
  // publicKeyHex for comparison.
  std::string RegisteredKey() const {
    tools::TestAccount account;
    EXPECT_TRUE(service.FindAccount(kMail, &account));
    return account.publicKeyHex;
  }

  // Depends on dir from FlowsTest, which is constructed before this member.
  fs::path home = dir / "home";
  fs::path recorder;
  std::string serviceUrl;
};

// Checks the exit codes: 0 when the service is reached, 1 for an error status or a failed
// connection, and 2 for the outside host URL, which the error names.
TEST_F(CliFlowsTest, CheckNamesTheHostAndFailsWithoutTheService) {
  CliRun run = Cli({"service", "check"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "127.0.0.1に接続できました。")) << run.out;

  // A service that answers with an error status was reached: the status is named, not a
  // failed connection.
  for (const char* status : {"404", "500"}) {
    // The URL path carries the status that this loop expects the service to answer with.
    serviceUrl = service.BaseUrl() + "_/status=" + status + "/";
    run = Cli({"--lang", "en", "service", "check"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, std::string("127.0.0.1 answered with HTTP status ") + status))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "Could not connect")) << run.err;
  }
  // Nobody listening: a failed connection with libcurl's reason.
  tools::CTestService gone;
  std::string error;
  ASSERT_TRUE(gone.Start(0, &error)) << error;
  serviceUrl = gone.BaseUrl();
  gone.Stop();
  run = Cli({"--lang", "en", "service", "check"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "Could not connect to 127.0.0.1 (")) << run.err;
  EXPECT_TRUE(Contains(run.err, "port")) << run.err;

  serviceUrl = "http://ferrolink.example/";
  run = Cli({"service", "check"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "http://ferrolink.example/")) << run.err;
}

// The password is accepted only through --password-stdin. The --password option and input without
// the flag both end with 2, and the flag with empty input ends with 1.
TEST_F(CliFlowsTest, StatusTakesThePasswordFromStandardInputOnly) {
  AddAccount();
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "hanako");
  const std::string key = keys.publicKey.string();

  CliRun run = Cli({"service", "status", "--email", kMail, "--password", kPassword, "--key", key});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "--password-stdin")) << run.err;
  run = Cli({"service", "status", "--email", kMail, "--key", key}, std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 2);
  run = Cli({"service", "status", "--email", kMail, "--password-stdin", "--key", key}, "");
  EXPECT_EQ(run.exitCode, 1);
  // No request was recorded, so all three refusals happened before any contact with the service.
  EXPECT_TRUE(service.Requests().empty());

  // No key on the service: registered without a question.
  run = Cli({"service", "status", "--email", kMail, "--password-stdin", "--key", key},
            std::string(kPassword) + "\n");
  // The account has no key yet, so registration runs without the yes-or-no question.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "フェロリンクへの公開鍵のアップロードが完了しました。")) << run.out;
  EXPECT_EQ(RegisteredKey(), ModulusText(keys.publicKey));

  // Registered already; a wrong password is reported once, then there is no other to try.
  run = Cli({"service", "status", "--email", kMail, "--password-stdin", "--key", key},
            std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.out, "既にこの公開鍵はフェロリンクに登録されています。")) << run.out;
  // Standard input holds a single line, so the wrong password is the only attempt.
  run = Cli({"service", "status", "--email", kMail, "--password-stdin", "--key", key}, "wrong\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "パスワードが正しくありません。")) << run.err;
}

// An account that already holds a different key, here 256 'b' characters. Replacing it needs an
// answer. Without a terminal and without --yes or --no the run exits with 2; --no keeps the old
// key and --yes replaces it, both exiting with 0.
TEST_F(CliFlowsTest, StatusQuestionsAreAnsweredByYesOrNo) {
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "hanako");
  const std::string key = keys.publicKey.string();
  const std::string old(256, 'b');
  AddAccount(old, "keyreg");
  const std::vector<std::string> args{"service",          "status", "--email", kMail,
                                      "--password-stdin", "--key",  key};
  const std::string input = std::string(kPassword) + "\n";

  CliRun run = Cli(args, input);
  EXPECT_EQ(run.exitCode, 2) << "no terminal, no --yes/--no";
  EXPECT_EQ(RegisteredKey(), old);
  // The answer flags go in front of the subcommand, as global options.
  std::vector<std::string> withNo{"--no"};
  withNo.insert(withNo.end(), args.begin(), args.end());
  run = Cli(withNo, input);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(RegisteredKey(), old);
  std::vector<std::string> withYes{"--yes"};
  withYes.insert(withYes.end(), args.begin(), args.end());
  run = Cli(withYes, input);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(RegisteredKey(), ModulusText(keys.publicKey));
}

TEST_F(CliFlowsTest, RegisterAndFetchKey) {
  AddAccount();
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "hanako");
  CliRun run = Cli({"service", "register", "--email", kMail, "--password-stdin", "--key",
                    keys.publicKey.string()},
                   std::string(kPassword) + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const fs::path fetched = dir / "fetched.vpub";
  run = Cli({"service", "fetch-key", kMail, "--out", fetched.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The fetched file must equal the registered public key file byte for byte.
  EXPECT_EQ(ReadAll(fetched), ReadAll(keys.publicKey));
  EXPECT_TRUE(Contains(run.out, fetched.string()));

  // An existing file is not replaced; an address without a key gives nothing.
  WriteAll(dir / "taken.vpub", {9});
  run = Cli({"service", "fetch-key", kMail, "--out", (dir / "taken.vpub").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadAll(dir / "taken.vpub"), std::vector<uint8_t>{9});
  // An unknown address ends with 1 and creates no output file.
  run = Cli({"service", "fetch-key", "nobody@example.jp", "--out", (dir / "none.vpub").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir / "none.vpub"));
}

TEST_F(CliFlowsTest, ServerKeygenNamesTheKeysAfterTheAddress) {
  const std::string mail = "taro.yamada@example.jp";
  TempDir elsewhere;
  const KeyPairFiles serverMade = MakeKeyPairFiles(elsewhere.path(), "server");
  // The account carries a key pair made elsewhere, so server-keygen must download that private key
  // rather than make a new one.
  service.AddAccount({mail, "secret1", "", ReadAll(serverMade.privateKey), "", false});
  const fs::path keys = dir / "keys";
  fs::create_directory(keys);

  CliRun run =
      Cli({"service", "server-keygen", "--email", mail, "--password-stdin", "--dir", keys.string()},
          "12345\n");
  // The wrong password "12345" ends with 1 and shows the Japanese message.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "パスワード又はメールアドレスが正しく入力されていません。"))
      << run.err;

  run =
      Cli({"service", "server-keygen", "--email", mail, "--password-stdin", "--dir", keys.string()},
          "secret1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(keys / "taro_yamadaPrivate.vpri"), ReadAll(serverMade.privateKey));
  EXPECT_EQ(ReadAll(keys / "taro_yamada.vpub"), ReadAll(serverMade.publicKey));
  // The pair is the selected one, with its key list folder owned by the login address.
  const std::vector<uint8_t> settings = ReadAll(home / "Values.dat");
  const std::string settingsText(settings.begin(), settings.end());
  EXPECT_TRUE(Contains(settingsText, "PublicKeyName=taro_yamada.vpub")) << settingsText;
  EXPECT_TRUE(Contains(settingsText, "PrivateKeyName=taro_yamadaPrivate.vpri")) << settingsText;
  const std::vector<uint8_t> personal = ReadAll(keys / "KeyList_taro_yamada" / "personalinfo.dat");
  // personalinfo.dat holds the login address twice, separated by CRLF.
  EXPECT_TRUE(Contains(std::string(personal.begin(), personal.end()), mail + "\r\n" + mail))
      << run.out;
  // The key list holds an auth key named "name))name-auth.vpub" after the owner's own name.
  EXPECT_TRUE(fs::exists(keys / "KeyList_taro_yamada" / "taro_yamada))taro_yamada-auth.vpub"));

  // Without --key the commands take the selected pair from the settings.
  run = Cli({"service", "page", "d"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "d/?pk=" + ModulusText(keys / "taro_yamada.vpub") + "&ma=&nm="))
      << run.out;
  // Without --key, the mail key command attaches the selected public key file.
  run = Cli({"--yes", "mail", "key", "--mail-command", recorder.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ValuesAfter(MailArgs(), "--attach"),
            std::vector<std::string>{(keys / "taro_yamada.vpub").string()});

  // A second set-up into the same folder is refused and changes nothing.
  run =
      Cli({"service", "server-keygen", "--email", mail, "--password-stdin", "--dir", keys.string()},
          "secret1\n");
  // The refusal leaves the downloaded private key unchanged.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "アカウントで作成したファイルが存在します")) << run.err;
  EXPECT_EQ(ReadAll(keys / "taro_yamadaPrivate.vpri"), ReadAll(serverMade.privateKey));
}

TEST_F(CliFlowsTest, ServerKeygenMakesAndRegistersAPairWhenTheServiceHasNone) {
  AddAccount();
  const fs::path keys = dir / "keys";
  fs::create_directory(keys);
  const CliRun run = Cli(
      {"service", "server-keygen", "--email", kMail, "--password-stdin", "--dir", keys.string()},
      std::string(kPassword) + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "鍵ペアを作り、公開鍵をサービスに登録しました。")) << run.out;
  // A freshly made private key file is 648 bytes.
  EXPECT_EQ(fs::file_size(keys / "hanakoPrivate.vpri"), 648u);
  EXPECT_EQ(RegisteredKey(), ModulusText(keys / "hanako.vpub"));
  EXPECT_TRUE(fs::exists(keys / "KeyList_hanako" / "hanako))hanako-auth.vpub"));
}

TEST_F(CliFlowsTest, PageUrlsCarryTheKeyAndTheEncodedAddress) {
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "hanako");
  const CliRun run = Cli({"service", "page", "m", "--key", keys.publicKey.string(), "--email",
                          kMail, "--name", "Hanako"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // rfind from position 0 tests for a prefix. The address must appear encoded, with '@' as %40 and
  // '.' as %2E.
  EXPECT_EQ(run.out.rfind(service.BaseUrl() + "m/?pk=" + ModulusText(keys.publicKey) +
                              "&ma=hanako%40example%2Ejp&nm=",
                          0),
            0u)
      << run.out;
}

TEST_F(CliFlowsTest, MailKeyAndSixAuthKeysReachTheMailProgram) {
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "hanako");
  CliRun run = Cli({"mail", "key", "--key", keys.publicKey.string(), "--to", "bob@example.jp",
                    "--mail-command", recorder.string()});
  // Without --yes the question cannot be answered, so the recorder never runs.
  EXPECT_EQ(run.exitCode, 2) << "the question needs --yes";
  EXPECT_TRUE(MailArgs().empty());

  run = Cli({"--yes", "mail", "key", "--key", keys.publicKey.string(), "--to", "bob@example.jp",
             "--mail-command", recorder.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{"ZQF-P2P/SORVANE用公開鍵の送信"});
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{keys.publicKey.string()});
  ASSERT_FALSE(args.empty());
  // The address comes last on the mail program's command line.
  EXPECT_EQ(args.back(), "bob@example.jp");

  // Six auth keys, the command taken from the environment.
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) {
    const fs::path f = dir / ("k" + std::to_string(i) + "-auth.vpub");
    // Six different files, 284 bytes each, filled with their index; the --attach values must keep
    // their order.
    WriteAll(f, std::vector<uint8_t>(284, static_cast<uint8_t>(i)));
    files.push_back(f.string());
  }
  std::vector<std::string> auth{"mail", "auth"};
  auth.insert(auth.end(), files.begin(), files.end());
  // The mail command comes only from the environment here. This works even though Cli removes
  // SORVANE_MAIL_COMMAND, because set variables are appended afterwards.
  run = Cli(auth, "", {{"SORVANE_MAIL_COMMAND", recorder.string()}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--attach"), files);
  EXPECT_EQ(ValuesAfter(args, "--subject"), std::vector<std::string>{"認証済み公開鍵の送信"});

  // An address that the mail program would take for an option is refused.
  run = Cli({"mail", "auth", files[0], "--to", "--attach=/etc/passwd", "--mail-command",
             recorder.string()});
  EXPECT_EQ(run.exitCode, 2);
}

TEST_F(CliFlowsTest, WithoutACommandTheMailProgramOfTheOptionsIsUsed) {
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "hanako");
  const std::vector<std::string> send{
      "--yes", "mail", "key", "--key", keys.publicKey.string(), "--to", "bob@example.jp"};
  // The command chosen in the options.
  SettingsStore store;
  // Saved where the program reads settings for this home, so a run without --mail-command and
  // without the environment variable uses it.
  store.Values().mailCommand = recorder.string();
  ASSERT_TRUE(store.Save(SettingsFilePath(home)));
  CliRun run = Cli(send);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ValuesAfter(MailArgs(), "--attach"), std::vector<std::string>{keys.publicKey.string()});

  // Drafts only: no program runs, the mail is saved as a draft in the application folder.
  fs::remove(dir / "mail-args");
  store.Values().mailDraftOnly = 1;
  ASSERT_TRUE(store.Save(SettingsFilePath(home)));
  run = Cli(send);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(MailArgs().empty());
  size_t drafts = 0;
  // Drafts may sit anywhere under home, so the whole tree is searched for .eml files.
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().extension() == ".eml") ++drafts;
  }
  EXPECT_EQ(drafts, 1u);

  // The environment still comes before the options.
  run = Cli(send, "", {{"SORVANE_MAIL_COMMAND", recorder.string()}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(MailArgs().empty());
}

// The key store's view of the two test users, for the addressee table.
class TwoUsers : public IAddresseeSource {
 public:
  TwoUsers(fs::path alice, fs::path bob) : alice_(std::move(alice)), bob_(std::move(bob)) {}
  // Any key file other than bob_ is reported as Alice's.
  Owner OwnerOf(const fs::path& keyFile, KeyKind) override {
    return keyFile == bob_ ? Owner{"Bob", bobMail} : Owner{"Alice", "alice@example.jp"};
  }
  // Public and mutable, so a test can give Bob a different address between encryptions.
  std::string bobMail = "bob@example.jp";
  bool IsOwnKey(const fs::path& keyFile, KeyKind) override { return keyFile == alice_; }
  Owner Self() override { return {"Alice", "alice@example.jp"}; }

 private:
  fs::path alice_, bob_;
};

// The container is made in-process by CEncryptionJob with a recorded history. The command-line
// mail transfer then reads the addressees from that history and mails the container to them.
TEST_F(CliFlowsTest, TransferSendsContainersToTheirHistoryAddressees) {
  const KeyPairFiles alice = MakeKeyPairFiles(dir.path(), "alice");
  const KeyPairFiles bob = MakeKeyPairFiles(dir.path(), "bob");
  WriteAll(dir / "report.txt", std::vector<uint8_t>(1000, 'r'));
  TwoUsers users(alice.publicKey, bob.publicKey);
  RecordingUserInterface quiet;
  CEncryptionJob job(quiet, &users);
  EncryptionRequest request;
  // Prompts are off, so the job runs to the end without questions.
  request.promptsOn = false;
  request.inputs = {dir / "report.txt"};
  request.recipients = {RecipientKey::FromFile(alice.publicKey),
                        RecipientKey::FromFile(bob.publicKey)};
  request.ownPublicKey = alice.publicKey;
  request.ownPrivateKey = alice.privateKey;
  request.ownName = "Alice";
  request.ownMail = "alice@example.jp";
  request.recordHistory = true;
  const EncryptionResult encrypted = job.Run(request);
  ASSERT_EQ(encrypted.encryptedCount, 1u) << testing::PrintToString(quiet.MessageTexts());
  const fs::path container = encrypted.files[0].output;
  ASSERT_TRUE(CArchiveHistoryMan::HasHistory(container));

  const std::vector<std::string> keys{"--key",          alice.publicKey.string(),
                                      "--private-key",  alice.privateKey.string(),
                                      "--mail-command", recorder.string()};
  std::vector<std::string> args{"mail", "transfer", container.string()};
  args.insert(args.end(), keys.begin(), keys.end());
  CliRun run = Cli(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> mail = MailArgs();
  EXPECT_EQ(ValuesAfter(mail, "--subject"), std::vector<std::string>{"暗号化ファイルを転送します"});
  EXPECT_EQ(ValuesAfter(mail, "--attach"), std::vector<std::string>{container.string()});
  const std::vector<std::string> body = ValuesAfter(mail, "--body");
  ASSERT_EQ(body.size(), 1u);
  // The body is a heading line followed by the name of each container, one per line.
  EXPECT_EQ(body[0], "以下のファイルを転送します。\nreport.txt.zqf\n");
  ASSERT_GE(mail.size(), 2u);
  // The addressees come last, in recipient order: Alice, then Bob.
  EXPECT_EQ(std::vector<std::string>(mail.end() - 2, mail.end()),
            (std::vector<std::string>{"alice@example.jp", "bob@example.jp"}));

  // A file that is no container has no addressees to offer.
  fs::remove(dir / "mail-args");
  args = {"mail", "transfer", (dir / "report.txt").string()};
  args.insert(args.end(), keys.begin(), keys.end());
  run = Cli(args);
  // A plain file has no history, so the run ends with 1, nothing is mailed, and the message
  // appears on one of the two streams.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(
      Contains(run.err + run.out,
               "履歴が登録されていないZQFファイルかZQFファイルではない為、宛先を取得できません。"))
      << run.err;
  EXPECT_TRUE(MailArgs().empty());

  // An addressee that the mail program would take for an option is left out.
  users.bobMail = "--attach=/etc/passwd@x";
  WriteAll(dir / "other.txt", std::vector<uint8_t>(10, 'o'));
  request.inputs = {dir / "other.txt"};
  // The container is written beside its input, as other.txt.zqf.
  ASSERT_EQ(job.Run(request).encryptedCount, 1u);
  args = {"mail", "transfer", (dir / "other.txt.zqf").string()};
  args.insert(args.end(), keys.begin(), keys.end());
  run = Cli(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  mail = MailArgs();
  EXPECT_EQ(ValuesAfter(mail, "--attach"),
            std::vector<std::string>{(dir / "other.txt.zqf").string()});
  ASSERT_FALSE(mail.empty());
  EXPECT_EQ(mail.back(), "alice@example.jp");
  EXPECT_EQ(std::count(mail.begin(), mail.end(), std::string("--attach")), 1);
  // Bob is left out, only one --attach remains, and standard error names the address that was
  // skipped.
  EXPECT_TRUE(Contains(run.err, "--attach=/etc/passwd@x")) << run.err;

  // A chosen address replaces the table's.
  args = {"mail", "transfer", container.string(), "--to", "carol@example.jp"};
  args.insert(args.end(), keys.begin(), keys.end());
  run = Cli(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  mail = MailArgs();
  ASSERT_FALSE(mail.empty());
  EXPECT_EQ(mail.back(), "carol@example.jp");
  EXPECT_EQ(ValuesAfter(mail, "--attach"), std::vector<std::string>{container.string()});
}

}  // namespace
}  // namespace sorvane::test
