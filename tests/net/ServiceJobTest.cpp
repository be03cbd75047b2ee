// The service job (the progress window's core): ranges and status texts, the 10-second
// watchdog under a moved clock, the account check's messages, and jobs that end short.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/ServiceJob.h"
#include "tests/net/FlowsSupport.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

using Outcome = CServiceJob::Outcome;

// The network advice the job shows after a watchdog close that got no HTTP status. It is compared
// word for word.
constexpr const char* kNetworkDetail =
    "ネットワークに接続できません。\nネットワークの設定及び、InternetExplorerの設定をご確認ください"
    "。";

// Inherits service, ui, timer, dir and the account helpers from FlowsTest and adds nothing.
class ServiceJobTest : public FlowsTest {};

// RangeOf gives each mode's progress range, with 0 for an unknown mode. StatusTextFor picks a text
// per mode and step and puts the host name in only for modes 16 and 21. It returns an empty text
// past each listed step and for the unknown mode 99.
TEST(ServiceJobTexts, RangesTitlesAndStatusTextsByModeAndStep) {
  EXPECT_EQ(CServiceJob::RangeOf(16), 3);
  EXPECT_EQ(CServiceJob::RangeOf(21), 2);
  EXPECT_EQ(CServiceJob::RangeOf(23), 3);
  EXPECT_EQ(CServiceJob::RangeOf(255), 4);
  EXPECT_EQ(CServiceJob::RangeOf(7), 0);
  EXPECT_EQ(CServiceJob::TitleOf(16), "公開鍵の登録");
  EXPECT_EQ(CServiceJob::TitleOf(21), "フェロリンクへアカウント確認中...");
  EXPECT_EQ(CServiceJob::TitleOf(23), "鍵の登録状況を確認中...");
  EXPECT_EQ(CServiceJob::TitleOf(255), "鍵の準備中です...");

  struct Case {
    int mode;
    int step;
    const char* text;
  };
  const Case cases[] = {
      {16, 0, "svc.example.jpに接続中です..."},
      {16, 1, "svc.example.jpに接続中です..."},
      {16, 2, "svc.example.jpに鍵を登録中です..."},
      {16, 3, "登録が完了しました"},
      {16, 4, ""},
      {21, 0, "svc.example.jpと接続確認中..."},
      {21, 1, "svc.example.jpへアカウント照合中..."},
      {21, 2, ""},
      {23, 0, "フェロリンクに接続中です..."},
      {23, 1, "鍵の情報を確認中です..."},
      {23, 2, "処理中..."},
      {23, 3, ""},
      {255, 0, "フェロリンクに接続中です..."},
      {255, 1, "フェロリンクに登録してある情報の確認中"},
      {255, 2, "応答を待っています..."},
      {255, 3, "処理中です..."},
      {255, 4, ""},
      {99, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CServiceJob::StatusTextFor(c.mode, c.step, "svc.example.jp"), c.text)
        << "mode " << c.mode << " step " << c.step;
  }
}

// The job holds a request for 30 s and is closed by the watchdog on the 22nd poll after the
// service sees the request. It shows the network advice as a single error message, all in under
// ten real seconds.
TEST_F(ServiceJobTest, WatchdogClosesAHangingRequestAtTheFirstPollPastTenSeconds) {
  AddAccount();
  // Reports whether the service has received any request yet.
  timer.hanging = [this] { return !service.Requests().empty(); };
  CServiceJob job(ui, Settings("hold=30000"));
  job.SetMode(CServiceJob::kModeKeyStatus);
  job.SetMailAndPassword(kMail, kPassword);
  job.SetKeyPath(dir / "unused.vpub");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(job.Run(timer), Outcome::Watchdog);
  // Elapsed whole seconds must exceed 10: 11.0 s is the 22nd poll of 500 ms; not one earlier,
  // not one later.
  EXPECT_EQ(timer.TicksSinceRequestSeen(), 22);
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kNetworkDetail});
  EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // The worker is still inside its request; it ends once the reply comes, and its late result
  // is not read.
  EXPECT_FALSE(job.WorkerFinished());
  EXPECT_GE(CServiceJob::RunningWorkers(), 1);
  // Stopping the service releases the held request so the worker can end. The Poll afterwards
  // still reports Watchdog and adds no second message.
  service.Stop();
  EXPECT_TRUE(job.WaitForWorker(std::chrono::seconds(20)));
  EXPECT_EQ(job.Poll(), Outcome::Watchdog);
  EXPECT_EQ(ui.messages.size(), 1u);
}

// The user's cancel closes the job at once and stops its request: the worker ends long before
// the service would answer, and makes no further request.
TEST_F(ServiceJobTest, CancelStopsTheRequestInProgress) {
  AddAccount();
  CServiceJob job(ui, Settings("hold=30000"));
  job.SetMode(CServiceJob::kModeKeyStatus);
  job.SetMailAndPassword(kMail, kPassword);
  job.SetKeyPath(dir / "unused.vpub");
  // Start launches the worker without polling; the loop then waits until the request has reached
  // the service.
  ASSERT_TRUE(job.Start());
  while (service.Requests().empty()) std::this_thread::yield();
  job.Cancel();
  EXPECT_EQ(job.Poll(), Outcome::UserCancelled);
  EXPECT_TRUE(job.WaitForWorker(std::chrono::seconds(5)));
  // The failure kind Aborted shows the client stopped its own request, and the service saw only
  // that one request.
  EXPECT_EQ(job.LastHttpFailure().kind, HttpFailure::Kind::Aborted);
  EXPECT_EQ(service.Requests().size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
}

// A 404 on the connection check leaves result code 1 once the worker ends. The first poll then
// closes as Watchdog with the ServiceHttpStatus message, and progress stands at step 1 of 3.
TEST_F(ServiceJobTest, FailedConnectionCheckClosesAtTheNextPoll) {
  AddAccount();
  CServiceJob job(ui, Settings("status=404"));
  job.SetMode(CServiceJob::kModeKeyStatus);
  job.SetMailAndPassword(kMail, kPassword);
  ASSERT_TRUE(job.Start());
  // Start sets this progress text at once, before the worker has any result.
  EXPECT_EQ(ui.progressTexts.back(), "処理を開始します...");
  ASSERT_TRUE(job.WaitForWorker(std::chrono::seconds(20)));
  EXPECT_EQ(job.ResultCode(), 1);
  // The first tick after the result code became 1 closes the job. The service answered, so
  // its status is named and the network advice is not given.
  EXPECT_EQ(job.Poll(), Outcome::Watchdog);
  EXPECT_EQ(ui.MessageTexts(),
            std::vector<std::string>{TrFormat(TextId::ServiceHttpStatus, "ferrolink.test", 404L)});
  ASSERT_FALSE(ui.progressSteps.empty());
  EXPECT_EQ(ui.progressSteps.back(), (std::pair<uint64_t, uint64_t>{1, 3}));
}

// Nobody listening: the connection failure with libcurl's reason, then the network advice.
TEST_F(ServiceJobTest, UnreachableServiceNamesTheCauseAndGivesTheNetworkAdvice) {
  // Starting on port 0 and stopping at once gives a base URL where nobody listens.
  tools::CTestService gone;
  std::string error;
  ASSERT_TRUE(gone.Start(0, &error)) << error;
  const ServiceSettings settings = SettingsFor(gone.BaseUrl());
  gone.Stop();
  CServiceJob job(ui, settings);
  job.SetMode(CServiceJob::kModeKeyStatus);
  job.SetMailAndPassword(kMail, kPassword);
  // The transport failure carries a non-empty reason, which is placed in the first message ahead
  // of the network advice.
  EXPECT_EQ(job.Run(timer), Outcome::Watchdog);
  const HttpFailure failure = job.LastHttpFailure();
  EXPECT_EQ(failure.kind, HttpFailure::Kind::Transport);
  EXPECT_FALSE(failure.detail.empty());
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{TrFormat(TextId::ServiceConnectFailedCause, "ferrolink.test",
                                               failure.detail.c_str()),
                                      kNetworkDetail}));
}

// The account check always ends as Completed with a progress range of 2. An accepted login shows
// no message, while a wrong password and an unknown reply word each show one. A 500 on the check
// shows only the status message.
TEST_F(ServiceJobTest, AccountCheckOutcomesAndTheWorkersMessages) {
  AddAccount();
  // The connection check gets the expected word, but the login gets a word the client does not
  // know.
  ScriptedService oddLogin({{"connectcheck", 200, "connect"}, {"c=login", 200, "maintenance"}});
  struct Case {
    const char* name;
    ServiceSettings settings;
    const char* password;
    int loggedIn;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"accepted", Settings(), kPassword, 1, {}},
      {"wrong password",
       Settings(),
       "secret 2",
       0,
       {"メールアドレス及びパスワードに誤りがあります"}},
      {"odd reply", SettingsFor(oddLogin.BaseUrl()), kPassword, 0, {"システムエラーです"}},
      // The worker counts the failed check as the login's step too: the job completes with
      // the connection message alone, no watchdog.
      {"error status",
       Settings("status=500"),
       kPassword,
       0,
       {TrFormat(TextId::ServiceHttpStatus, "ferrolink.test", 500L)}},
  };
  for (const Case& c : cases) {
    RecordingUserInterface caseUi;
    CServiceJob job(caseUi, c.settings);
    job.SetMode(CServiceJob::kModeAccountCheck);
    job.SetMailAndPassword(kMail, c.password);
    EXPECT_EQ(job.Run(timer), Outcome::Completed) << c.name;
    EXPECT_EQ(job.LoggedIn(), c.loggedIn) << c.name;
    EXPECT_EQ(caseUi.MessageTexts(), c.messages) << c.name;
    ASSERT_FALSE(caseUi.progressSteps.empty()) << c.name;
    EXPECT_EQ(caseUi.progressSteps.back().second, 2u) << c.name;
  }
}

// With no key file the worker stops at step 1 and sends no "regkey" request. The job then ends
// early within two polls and shows no message.
TEST_F(ServiceJobTest, RegistrationWithoutAKeyFileEndsInsteadOfWaitingForever) {
  AddAccount();
  CServiceJob job(ui, Settings());
  job.SetMode(CServiceJob::kModeRegisterKey);
  job.SetMailAndPassword(kMail, kPassword);
  job.SetKeyPath(dir / "missing.vpub");
  EXPECT_EQ(job.Run(timer), Outcome::EndedEarly);
  EXPECT_LE(timer.Ticks(), 2);
  EXPECT_EQ(job.StepCounter(), 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(AnyTargetContains(TargetsOf(service), "regkey"));
}

// With cancel already set, the first poll closes the job as UserCancelled and shows no message.
// The service is stopped afterwards so the worker held in its request can finish.
TEST_F(ServiceJobTest, UserCancelClosesWithoutTheNetworkMessage) {
  AddAccount();
  timer.hanging = [this] { return !service.Requests().empty(); };
  CServiceJob job(ui, Settings("hold=30000"));
  job.SetMode(CServiceJob::kModeConnectCheck);
  ui.cancel = true;
  EXPECT_EQ(job.Run(timer), Outcome::UserCancelled);
  EXPECT_EQ(timer.Ticks(), 1);
  EXPECT_TRUE(ui.messages.empty());
  service.Stop();
  EXPECT_TRUE(job.WaitForWorker(std::chrono::seconds(20)));
}

// The timer hears once that the job closed, however it closed (a progress window goes away
// there), and not before the job's last poll.
TEST_F(ServiceJobTest, TheTimerHearsWhenTheJobHasClosed) {
  // Wraps the fake timer to count JobClosed calls and to fail if any poll comes after one.
  class ClosingTimer : public IServicePollTimer {
   public:
    explicit ClosingTimer(FakePollTimer& inner) : inner_(inner) {}
    void WaitForNextPoll(const CServiceJob& job) override {
      EXPECT_EQ(closed, 0);
      inner_.WaitForNextPoll(job);
    }
    void JobClosed(const CServiceJob&) override { ++closed; }
    int closed = 0;

   private:
    FakePollTimer& inner_;
  };
  AddAccount();
  struct Case {
    const char* name;
    int mode;
    bool cancel;
    Outcome outcome;
  };
  const Case cases[] = {
      {"completed", CServiceJob::kModeConnectCheck, false, Outcome::Completed},
      {"cancelled", CServiceJob::kModeConnectCheck, true, Outcome::UserCancelled},
      {"not started", 99, false, Outcome::EndedEarly},
  };
  for (const Case& c : cases) {
    ClosingTimer closing(timer);
    CServiceJob job(ui, Settings());
    job.SetMode(c.mode);
    ui.cancel = c.cancel;
    EXPECT_EQ(job.Run(closing), c.outcome) << c.name;
    EXPECT_EQ(closing.closed, 1) << c.name;
    // The worker is waited for before each case's job goes out of scope.
    job.WaitForWorker(std::chrono::seconds(20));
  }
  // Resets the shared ui so a cancel flag set by the loop does not outlast this test.
  ui.cancel = false;
}

// For a registered address the job's ResultCode is kFetchWritten and the file exists; for an
// unknown address it is kFetchFailed and no file appears. Run completes in both cases, and the
// written file equals the original public key file.
TEST_F(ServiceJobTest, FetchModeWritesTheRegisteredKeyOrReportsFailure) {
  const KeyPairFiles keys = MakeKeyPairFiles(dir.path(), "owner");
  AddAccount(ModulusText(keys.publicKey));
  struct Case {
    const char* address;
    int result;
  };
  for (const Case& c : {Case{kMail, CServiceJob::kFetchWritten},
                        Case{"nobody@example.jp", CServiceJob::kFetchFailed}}) {
    const auto out = dir / (std::string(c.address) + ".vpub");
    CServiceJob job(ui, Settings());
    job.SetMode(CServiceJob::kModeFetchPublicKey);
    job.SetFetchAddress(c.address);
    job.SetOutputKeyPath(out);
    EXPECT_EQ(job.Run(timer), Outcome::Completed) << c.address;
    EXPECT_EQ(job.ResultCode(), c.result) << c.address;
    EXPECT_EQ(std::filesystem::exists(out), c.result == CServiceJob::kFetchWritten) << c.address;
  }
  EXPECT_EQ(ReadAll(dir / (std::string(kMail) + ".vpub")), ReadAll(keys.publicKey));
}

TEST_F(ServiceJobTest, ReopeningTheJobStartsFromAFreshClient) {
  AddAccount();
  CServiceJob job(ui, Settings());
  job.SetMode(CServiceJob::kModeAccountCheck);
  job.SetMailAndPassword(kMail, kPassword);
  ASSERT_EQ(job.Run(timer), Outcome::Completed);
  EXPECT_EQ(job.LoggedIn(), 1);
  // The second run sees only the new password: LoggedIn drops to 0, and the step counter reads 2
  // again.
  job.SetMailAndPassword(kMail, "secret 2");
  ASSERT_EQ(job.Run(timer), Outcome::Completed);
  EXPECT_EQ(job.LoggedIn(), 0);
  EXPECT_EQ(job.StepCounter(), 2);
}

}  // namespace
}  // namespace sorvane::test
