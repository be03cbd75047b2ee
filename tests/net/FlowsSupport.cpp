/*
 * Implements the shared helpers of the service-flow tests. MsClock installs itself as the
 * program's clock when built and restores the previous clock when destroyed, so clocks must end in
 * reverse order of creation. FakePollTimer moves that clock on by one poll period per call, but
 * only once the worker has finished or sits in a request the test's hanging predicate accepts.
 * ScriptedService answers loopback HTTP connections one at a time on its own thread and records
 * each request target under a mutex. FlowsTest starts the test service before each test and stops
 * it afterwards.
 */
#include "tests/net/FlowsSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "core/crypto/KeyPairMaker.h"
#include "net/KeyHexText.h"
#include "net/ServiceJob.h"

namespace sorvane::test {

// The tick starts at 5000 from its initialiser, and Now() adds whole seconds of ticks to base_:
// after AdvanceMs(1500) the tick is 6500 and Now() is base_ + 6.
MsClock::MsClock() : base_(1768478400) { previous_ = SetCurrentClock(this); }

// Puts back whichever clock was current when this one was built.
MsClock::~MsClock() { SetCurrentClock(previous_); }

void FakePollTimer::WaitForNextPoll(const CServiceJob& job) {
  // A different job restarts the since-request count, so TicksSinceRequestSeen only counts within
  // the current job.
  if (&job != job_) {
    job_ = &job;
    sinceRequest_ = -1;
  }
  // Bounded: a worker that neither ends nor hangs within this (real) time is a fault of the
  // code under test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // An empty hanging function counts as false, so without a predicate the timer waits for the
  // worker to finish every time.
  const auto hangs = [&] { return job.RequestInProgress() && hanging && hanging(); };
  while (!job.WorkerFinished() && !hangs()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the worker neither ended nor hung in a request";
      break;
    }
    std::this_thread::yield();
  }
  // The first hang seen sets the count to 0, and the increment below makes it 1 on that same call;
  // if a hang is first seen on tick 3, the count is 1 then and 2 on tick 4.
  if (sinceRequest_ < 0 && hangs()) sinceRequest_ = 0;
  // The clock moves only after the worker is at rest, so the job sees exactly one poll period per
  // call.
  clock_.AdvanceMs(CServiceJob::kPollPeriodMs);
  ++ticks_;
  if (sinceRequest_ >= 0) ++sinceRequest_;
}

std::optional<SecureBuffer> ScriptedPasswordPrompt::AskPassword(const std::string& caption,
                                                                const std::string&) {
  // Every caption is recorded, even for a call that then cancels.
  captions.push_back(caption);
  // An empty queue and a queued nullopt both cancel; each call uses up at most one answer.
  if (answers.empty()) return std::nullopt;
  const std::optional<std::string> answer = answers.front();
  answers.pop_front();
  if (!answer) return std::nullopt;
  return SecureBuffer(reinterpret_cast<const uint8_t*>(answer->data()), answer->size());
}

ScriptedService::ScriptedService(std::vector<Rule> rules) : rules_(std::move(rules)) {
  // Port 0 from the zeroed address lets the system pick a free port, which getsockname reads back
  // into port_.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // After a failure port_ stays 0 and no thread starts; the destructor still closes a socket
    // that was opened.
    ADD_FAILURE() << "cannot listen on the loopback address";
    return;
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, so Loop sees listenFd_ and rules_ already set.
  thread_ = std::thread([this] { Loop(); });
}

ScriptedService::~ScriptedService() {
  // Loop polls with a 50 ms timeout, so it notices stopping_ soon and the join returns.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

std::string ScriptedService::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::vector<std::string> ScriptedService::Targets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

void ScriptedService::Loop() {
  while (!stopping_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // A timeout or a poll error simply tries again, which is how stopping_ gets checked every 50
    // ms.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    char buffer[4096];
    // Reads only up to the end of the headers or 64 KiB, never a body; a client silent for 5 s or
    // a closed connection ends reading early.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    // The target is the text between the first two spaces, e.g. "GET /a?b HTTP/1.1" gives "/a?b";
    // without two spaces it is empty but is still recorded.
    const size_t start = request.find(' ');
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string target =
        end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      targets_.push_back(target);
    }
    int status = 404;
    std::string body = "not found";
    // Rules are tried in order and the first whose text occurs anywhere in the target wins, so a
    // broad rule listed early hides later ones.
    for (const Rule& rule : rules_) {
      if (target.find(rule.match) != std::string::npos) {
        status = rule.status;
        body = rule.body;
        break;
      }
    }
    // The status reason is a fixed word, and "Connection: close" together with the close below
    // limits each connection to one exchange.
    const std::string reply = "HTTP/1.1 " + std::to_string(status) +
                              " X\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    size_t sent = 0;
    while (sent < reply.size()) {
      // MSG_NOSIGNAL keeps a client that has gone away from raising SIGPIPE; a failed send drops
      // the rest of the reply.
      const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::close(fd);
  }
}

KeyPairFiles MakeKeyPairFiles(const std::filesystem::path& folder, const std::string& name) {
  CKeyPairMaker maker;
  KeyPairFiles files{folder / (name + ".vpub"), folder / (name + "Private.vpri")};
  EXPECT_TRUE(maker.GenerateKeyPair());
  EXPECT_TRUE(maker.ExportPublicKey(files.publicKey));
  EXPECT_TRUE(maker.ExportPrivateKey(files.privateKey));
  return files;
}

std::string ModulusText(const std::filesystem::path& keyFile) {
  CKeyHexText key;
  // ReadPublicKey must return 1; a failure is reported, but the modulus text is still returned.
  EXPECT_EQ(key.ReadPublicKey(keyFile), 1) << keyFile;
  return key.ModulusText();
}

bool AnyTargetContains(const std::vector<std::string>& targets, const std::string& part) {
  for (const std::string& t : targets) {
    if (t.find(part) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> TargetsOf(const tools::CTestService& service) {
  std::vector<std::string> targets;
  for (const auto& r : service.Requests()) targets.push_back(r.target);
  return targets;
}

void FlowsTest::SetUp() {
  std::string error;
  ASSERT_TRUE(service.Start(0, &error)) << error;
}

void FlowsTest::TearDown() { service.Stop(); }

ServiceSettings FlowsTest::Settings(const std::string& directives) const {
  const std::string base =
      directives.empty() ? service.BaseUrl() : service.BaseUrl() + "_/" + directives + "/";
  return SettingsFor(base);
}

ServiceSettings FlowsTest::SettingsFor(const std::string& baseUrl) const {
  ServiceSettings settings;
  EXPECT_TRUE(settings.SetBaseUrl(baseUrl)) << baseUrl;
  // The tests expect this host name, rather than the loopback address of the URL, in prompt
  // captions and messages.
  settings.SetHostName("ferrolink.test");
  return settings;
}

// The account always uses kMail and kPassword; the key and the status reply default to empty.
void FlowsTest::AddAccount(const std::string& publicKeyHex, const std::string& statusReply) {
  tools::TestAccount account;
  account.mail = kMail;
  account.password = kPassword;
  account.publicKeyHex = publicKeyHex;
  account.keyStatusReply = statusReply;
  service.AddAccount(account);
}

}  // namespace sorvane::test
