#pragma once
// Shared pieces of the service-flow tests: a millisecond clock the tests move, a poll timer
// that moves it instead of waiting, a scripted password prompt, a tiny scripted HTTP responder
// for replies the stand-in service does not give, real key pairs, and a fixture that starts
// the stand-in service on a loopback port.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/PasswordPrompt.h"
#include "net/ServicePollTimer.h"
#include "net/ServiceSettings.h"
#include "platform/Clock.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tools/TestService.h"

namespace sorvane::test {

// A clock whose tick count moves only when told, in milliseconds; safe to read from the worker
// thread. Installs itself as the program's clock for its lifetime.
class MsClock : public IClock {
 public:
  MsClock();
  ~MsClock() override;
  MsClock(const MsClock&) = delete;
  MsClock& operator=(const MsClock&) = delete;

  std::time_t Now() const override { return base_ + static_cast<std::time_t>(tick_.load() / 1000); }
  SYSTEMTIME LocalNow() const override { return SystemTimeFromTimeT(Now()); }
  uint32_t TickCount() const override { return tick_.load(); }
  void AdvanceMs(uint32_t ms) { tick_.fetch_add(ms); }

 private:
  std::time_t base_;
  std::atomic<uint32_t> tick_{5000};
  IClock* previous_;
};

// The job's 500 ms timer without waiting. Before each tick it lets the worker come to rest:
// until it has ended, or until it waits inside a request that the test knows to hang (the
// hanging predicate, e.g. "the held request has reached the service"); only then does it move
// the clock on by one poll period. So fake time passes only while a request really hangs.
class FakePollTimer : public IServicePollTimer {
 public:
  explicit FakePollTimer(MsClock& clock) : clock_(clock) {}
  void WaitForNextPoll(const CServiceJob& job) override;

  // Polls so far, and polls since a hanging request was first seen in the current job.
  int Ticks() const { return ticks_; }
  int TicksSinceRequestSeen() const { return sinceRequest_; }

  std::function<bool()> hanging;

 private:
  MsClock& clock_;
  const CServiceJob* job_ = nullptr;
  int ticks_ = 0;
  int sinceRequest_ = -1;
};

// Answers the password prompt from a queue; an empty queue cancels.
class ScriptedPasswordPrompt : public IPasswordPrompt {
 public:
  std::optional<SecureBuffer> AskPassword(const std::string& caption,
                                          const std::string& prompt) override;
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> captions;
};

// A loopback HTTP responder: the first rule whose text occurs in the request target answers
// (status and body); no rule gives 404. Requests are answered one at a time.
class ScriptedService {
 public:
  struct Rule {
    std::string match;
    int status;
    std::string body;
  };
  explicit ScriptedService(std::vector<Rule> rules);
  ~ScriptedService();
  ScriptedService(const ScriptedService&) = delete;
  ScriptedService& operator=(const ScriptedService&) = delete;

  std::string BaseUrl() const;
  std::vector<std::string> Targets() const;

 private:
  void Loop();
  std::vector<Rule> rules_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

struct KeyPairFiles {
  std::filesystem::path publicKey;
  std::filesystem::path privateKey;
};
// A fresh RSA-1024 key pair written as <folder>/<name>.vpub and <name>Private.vpri.
KeyPairFiles MakeKeyPairFiles(const std::filesystem::path& folder, const std::string& name);
// The service form of a key file's modulus (256 lower-case hex digits).
std::string ModulusText(const std::filesystem::path& keyFile);

// Whether any recorded request target contains part.
bool AnyTargetContains(const std::vector<std::string>& targets, const std::string& part);
std::vector<std::string> TargetsOf(const tools::CTestService& service);

class FlowsTest : public ::testing::Test {
 protected:
  static constexpr const char* kMail = "hanako@example.jp";
  static constexpr const char* kPassword = "secret 1";

  void SetUp() override;
  void TearDown() override;

  // Settings pointing at the stand-in service, with per-request directives when given.
  ServiceSettings Settings(const std::string& directives = "") const;
  ServiceSettings SettingsFor(const std::string& baseUrl) const;
  void AddAccount(const std::string& publicKeyHex = "", const std::string& statusReply = "");

  tools::CTestService service;
  TempDir dir;
  RecordingUserInterface ui;
  MsClock clock;
  FakePollTimer timer{clock};
};

}  // namespace sorvane::test
