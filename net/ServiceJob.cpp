/*
 * Runs one key-service job on a worker thread and lets the user-interface thread poll it for
 * progress, messages and an outcome. Start builds a fresh Shared block that holds the client, the
 * job parameters, a message queue and a finished flag. It hands one shared_ptr of the block to the
 * thread running Work and keeps another, so the block outlives the job object if the worker has to
 * be detached. Each Poll drains the queued messages and shows the step text. It closes the job
 * once the step counter reaches the mode's range, a connection check fails, a request outlasts the
 * watchdog, or the worker ends short. Run drives Start and Poll from a timer until an outcome
 * other than Running.
 */
#include "net/ServiceJob.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "net/ServicePollTimer.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// How long a poll waits for a worker that has reached its last step (or failed its connection
// check) to finish its remaining in-memory work, so that the result code and the worker's
// messages are read in their final state.
constexpr std::chrono::milliseconds kSettleTime(1000);

// Counts workers from just before their thread starts until Work ends, detached workers included.
std::atomic<int> runningWorkers{0};

}  // namespace

// Everything the worker touches lives here and never in the job object, so a detached worker keeps
// this alive through its own shared_ptr.
struct CServiceJob::Shared {
  CServiceClient client;
  int mode = 0;
  std::string hostName;
  std::string fetchAddress;

  std::mutex mutex;
  std::condition_variable ended;
  // Set once by Work as its last act, under mutex; the condition variable wakes WaitForWorker when
  // it changes.
  bool finished = false;
  struct Message {
    std::string text;
    MessageKind kind;
  };
  // Filled by the worker through Post and emptied by the polling thread in ShowPendingMessages,
  // both under mutex.
  std::vector<Message> messages;

  void Post(std::string text, MessageKind kind) {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back({std::move(text), kind});
  }
};

// An empty build label falls back to the catalogue's label text.
CServiceJob::CServiceJob(IUserInterface& ui, const ServiceSettings& settings,
                         std::string buildLabel)
    : ui_(ui),
      settings_(settings),
      buildLabel_(buildLabel.empty() ? std::string(Tr(TextId::ServiceBuildLabel))
                                     : std::move(buildLabel)),
      hostName_(settings.DisplayHostName()) {}

// A std::thread that is still joinable when destroyed would terminate the program, so the worker
// is joined or detached first. The plain password kept for the next Start is wiped after that.
CServiceJob::~CServiceJob() {
  ReleaseWorker();
  SecureWipe(password_.data(), password_.size());
}

void CServiceJob::SetMailAndPassword(const std::string& mailAddress, const std::string& password) {
  mail_ = mailAddress;
  // The old password is wiped before the assignment overwrites or reallocates its buffer.
  SecureWipe(password_.data(), password_.size());
  password_ = password;
}

void CServiceJob::ReleaseWorker() {
  if (!worker_.joinable()) return;
  // Joins only after Work has set finished, so this never blocks on a request still in flight.
  if (WorkerFinished()) {
    worker_.join();
  } else {
    // The shared state stays alive with the worker; nothing of this object is touched by it.
    worker_.detach();
  }
}

// Gives the number of steps each mode's worker counts, matching the increments: register 3 is the
// connection check plus one step before and one after its request, and server key 4 is the
// connection check plus three steps in FetchServerKeyPair. 0 marks an unknown mode, which Start
// refuses.
int CServiceJob::RangeOf(int mode) {
  switch (mode) {
    case kModeRegisterKey:
      return 3;
    case kModeAccountCheck:
      return 2;
    case kModeKeyStatus:
      return 3;
    case kModeServerKey:
      return 4;
    case kModeConnectCheck:
      return 1;
    case kModeFetchPublicKey:
      return 1;
    default:
      return 0;
  }
}

std::string CServiceJob::TitleOf(int mode) {
  switch (mode) {
    case kModeRegisterKey:
      return Tr(TextId::ServiceTitleRegisterKey);
    case kModeAccountCheck:
      return Tr(TextId::ServiceTitleAccountCheck);
    case kModeKeyStatus:
      return Tr(TextId::ServiceTitleKeyStatus);
    case kModeServerKey:
      return Tr(TextId::ServiceTitlePreparingKey);
    case kModeConnectCheck:
      return Tr(TextId::ServiceTitleConnectCheck);
    case kModeFetchPublicKey:
      return Tr(TextId::ServiceTitleFetchKey);
    default:
      return std::string();
  }
}

// Gives the text for the step the worker has reached; step n shows while the work toward step n +
// 1 runs. So register shows the connecting text at steps 0 and 1 and the registering text at step
// 2. Any other step, including the range of most modes, gives an empty text.
std::string CServiceJob::StatusTextFor(int mode, int step, const std::string& hostName) {
  const char* host = hostName.c_str();
  switch (mode) {
    case kModeRegisterKey:
      if (step == 0 || step == 1) return TrFormat(TextId::ServiceConnectingFormat, host);
      if (step == 2) return TrFormat(TextId::ServiceRegisteringKeyFormat, host);
      if (step == 3) return Tr(TextId::ServiceRegistrationDone);
      break;
    case kModeAccountCheck:
      if (step == 0) return TrFormat(TextId::ServiceCheckingConnectionFormat, host);
      if (step == 1) return TrFormat(TextId::ServiceCheckingAccountFormat, host);
      break;
    case kModeKeyStatus:
      if (step == 0) return Tr(TextId::ServiceConnectingFerrolink);
      if (step == 1) return Tr(TextId::ServiceCheckingKeyInfo);
      if (step == 2) return Tr(TextId::ServiceWorking);
      break;
    case kModeServerKey:
      if (step == 0) return Tr(TextId::ServiceConnectingFerrolink);
      if (step == 1) return Tr(TextId::ServiceCheckingRegisteredInfo);
      if (step == 2) return Tr(TextId::ServiceWaitingForReply);
      if (step == 3) return Tr(TextId::ServiceProcessing);
      break;
    case kModeConnectCheck:
      if (step == 0) return TrFormat(TextId::ServiceCheckingConnectionFormat, host);
      break;
    case kModeFetchPublicKey:
      if (step == 0) return TrFormat(TextId::ServiceConnectingFormat, host);
      break;
    default:
      break;
  }
  return std::string();
}

std::string CServiceJob::Title() const { return TitleOf(mode_); }

// Each of these readers gives 0 or false before the first Start, when no shared block exists yet.
int CServiceJob::StepCounter() const { return shared_ ? shared_->client.StepCounter() : 0; }
int CServiceJob::ResultCode() const { return shared_ ? shared_->client.ResultCode() : 0; }
int CServiceJob::LoggedIn() const { return shared_ ? shared_->client.LoggedIn() : 0; }
bool CServiceJob::RequestInProgress() const { return shared_ && shared_->client.Busy(); }

bool CServiceJob::WorkerFinished() const {
  if (!shared_) return true;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->finished;
}

// Returns true once finished is set, waiting at most timeout; the predicate also guards against
// spurious wakeups.
bool CServiceJob::WaitForWorker(std::chrono::milliseconds timeout) const {
  if (!shared_) return true;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->ended.wait_for(lock, timeout, [this] { return shared_->finished; });
}

// Runs on the worker with only the shared block; the steps, result codes and messages it leaves
// there are what Poll reads.
void CServiceJob::Work(const std::shared_ptr<Shared>& shared) {
  CServiceClient& client = shared->client;
  const char* host = shared->hostName.c_str();
  switch (shared->mode) {
    case kModeRegisterKey:
      if (client.ConnectCheck()) client.RegisterPublicKey();
      break;
    case kModeAccountCheck:
      // A failed check still brings the account check to its range of 2 (one step from the check,
      // one from here), so the poll completes the job and the posted message carries the failure.
      if (!client.ConnectCheck()) {
        client.SetStepCounter(client.StepCounter() + 1);
        shared->Post(HttpFailureText(client.LastFailure(), host), MessageKind::Error);
      } else {
        const int login = client.Login();
        if (login == CServiceClient::kLoginWrong) {
          shared->Post(Tr(TextId::ServiceWrongMailOrPassword), MessageKind::Error);
        } else if (login == CServiceClient::kLoginSystemError) {
          shared->Post(Tr(TextId::ServiceSystemError), MessageKind::Error);
        }
      }
      break;
    case kModeKeyStatus:
      if (client.ConnectCheck()) client.KeyStatus();
      break;
    case kModeServerKey: {
      if (!client.ConnectCheck()) {
        client.SetResultCode(CServiceClient::kConnectFailed);  // the poll tells the user
        break;
      }
      const int code = client.FetchServerKeyPair();
      // Codes 0, 4 and 5 are stored with no message for the caller to act on. Code 2 also posts
      // the credentials message. Codes 1 and 255 are both stored as 255 with a system-error
      // message.
      switch (code) {
        case CServiceClient::kServerKeyOk:
        case CServiceClient::kServerKeyNone:
        case CServiceClient::kServerKeyPublicRegistered:
          client.SetResultCode(code);
          break;
        case CServiceClient::kServerKeyWrong:
          client.SetResultCode(code);
          shared->Post(Tr(TextId::ServiceWrongMailOrPassword), MessageKind::Error);
          break;
        default:
          client.SetResultCode(CServiceClient::kServerKeyUnusable);
          shared->Post(Tr(TextId::ServiceSystemError), MessageKind::Error);
          break;
      }
      break;
    }
    case kModeConnectCheck:
      client.ConnectCheck();
      break;
    case kModeFetchPublicKey: {
      // FetchPublicKey moves no step, so the step is set to the range of 1 only after the result
      // code is stored, and the poll reads the final code.
      const int written = client.FetchPublicKey(shared->fetchAddress, client.OutputKeyPath());
      client.SetResultCode(written == 1 ? kFetchWritten : kFetchFailed);
      client.SetStepCounter(1);
      break;
    }
    default:
      break;
  }
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->finished = true;
  }
  shared->ended.notify_all();
  runningWorkers.fetch_sub(1);
}

HttpFailure CServiceJob::LastHttpFailure() const {
  // The worker writes the failure record without atomics, so it is read only after the worker has
  // finished; until then a default HttpFailure is returned.
  if (!shared_ || !WorkerFinished()) return HttpFailure();
  return shared_->client.LastFailure();
}

std::string CServiceJob::LastHttpFailureText() const {
  return HttpFailureText(LastHttpFailure(), hostName_);
}

int CServiceJob::RunningWorkers() { return runningWorkers.load(); }

// A mode with range 0 is refused before any earlier worker is released or any state changes.
bool CServiceJob::Start() {
  if (RangeOf(mode_) == 0) return false;
  // A worker from an earlier Start is joined or detached so that worker_ can take the new thread.
  ReleaseWorker();
  open_ = false;
  closedWith_ = Outcome::Running;

  // A fresh block means the step counter, result code and flags all start at 0 for each run.
  auto shared = std::make_shared<Shared>();
  shared->mode = mode_;
  shared->hostName = hostName_;
  shared->fetchAddress = fetchAddress_;
  CServiceClient& client = shared->client;
  client.Init(settings_.baseUrl, buildLabel_);
  client.SetMailAndPassword(mail_, password_);
  if (mode_ == kModeRegisterKey || mode_ == kModeKeyStatus) client.SetKeyPath(keyPath_);
  if (mode_ == kModeServerKey || mode_ == kModeFetchPublicKey)
    client.SetOutputKeyPath(outputKeyPath_);
  shared_ = shared;

  status_ = Tr(TextId::ServiceStarting);
  ui_.Progress(0, static_cast<uint64_t>(Range()), status_);
  // Counted before the thread exists so that Work's decrement can never come first; the count is
  // undone if creating the thread throws.
  runningWorkers.fetch_add(1);
  try {
    worker_ = std::thread([shared] { Work(shared); });
  } catch (const std::system_error&) {
    runningWorkers.fetch_sub(1);
    shared_.reset();
    return false;
  }
  open_ = true;
  return true;
}

void CServiceJob::ShowPendingMessages() {
  // Messages are swapped out under the lock and shown after it is released, so the worker's Post
  // never waits on a message box.
  std::vector<Shared::Message> messages;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    messages.swap(shared_->messages);
  }
  for (const Shared::Message& m : messages) ui_.ShowMessage(m.text, m.kind);
}

CServiceJob::Outcome CServiceJob::Close(Outcome outcome) {
  // A request the user stopped must really stop: the worker's late results are not read, and
  // it should not go on talking to the service either.
  if (outcome == Outcome::UserCancelled && shared_) shared_->client.Abort();
  open_ = false;
  closedWith_ = outcome;
  return outcome;
}

CServiceJob::Outcome CServiceJob::Poll() {
  // A job closed without an outcome, for example after a failed Start, reads as EndedEarly.
  if (!open_) return closedWith_ == Outcome::Running ? Outcome::EndedEarly : closedWith_;
  CServiceClient& client = shared_->client;
  const int range = Range();

  ShowPendingMessages();
  int step = client.StepCounter();
  status_ = StatusTextFor(mode_, step, hostName_);
  ui_.Progress(static_cast<uint64_t>(step < 0 ? 0 : step), static_cast<uint64_t>(range), status_);

  // The worker writes the step counter before its result code and messages: a job that
  // reached its range (or whose connection check failed) is judged once the worker is done.
  bool finished = WorkerFinished();
  // The one-second wait covers cases such as the server-key job, where FetchServerKeyPair adds its
  // last step before Work stores the final result code and posts its message.
  if (!finished && (step >= range || client.ResultCode() == CServiceClient::kConnectFailed)) {
    finished = WaitForWorker(kSettleTime);
  }
  if (finished) {
    ShowPendingMessages();
    step = client.StepCounter();
    // Reaching the range after the worker is done completes the job whatever the result code. So a
    // key-status network code of 1 at step 3 is not taken for a failed connection check.
    if (step >= range) return Close(Outcome::Completed);
  } else if (step >= range) {
    return Outcome::Running;  // decided at the next tick
  }

  // This can only trip while a request is running, since ElapsedSeconds is 0 between requests.
  if (client.ElapsedSeconds() > kWatchdogSeconds) {
    ui_.ShowMessage(Tr(TextId::ServiceNetworkUnavailableDetail), MessageKind::Error);
    return Close(Outcome::Watchdog);
  }
  if (client.ResultCode() == CServiceClient::kConnectFailed) {
    // The worker ends after a failed connection check, so its failure record is settled. The
    // network advice only fits when the service was not reached at all.
    const HttpFailure& failure = client.LastFailure();
    ui_.ShowMessage(HttpFailureText(failure, hostName_), MessageKind::Error);
    if (failure.kind == HttpFailure::Kind::Transport) {
      ui_.ShowMessage(Tr(TextId::ServiceNetworkUnavailableDetail), MessageKind::Error);
    }
    return Close(Outcome::Watchdog);
  }
  // A worker that ended short of its range has nothing more to say (a key file that could not
  // be read, for instance); waiting on would never end.
  if (finished) return Close(Outcome::EndedEarly);
  return Outcome::Running;
}

void CServiceJob::Cancel() {
  if (open_) Close(Outcome::UserCancelled);
}

CServiceJob::Outcome CServiceJob::Run(IServicePollTimer& timer) {
  const Outcome outcome = RunToClose(timer);
  // The timer hears of the close on every path, including a failed Start.
  timer.JobClosed(*this);
  return outcome;
}

CServiceJob::Outcome CServiceJob::RunToClose(IServicePollTimer& timer) {
  // A failed Start closes at once as EndedEarly, with no wait for a tick.
  if (!Start()) return Close(Outcome::EndedEarly);
  for (;;) {
    timer.WaitForNextPoll(*this);
    // Cancellation is checked after each wait and before polling, so no further results are shown
    // once the user stops the job.
    if (ui_.CancelRequested()) return Close(Outcome::UserCancelled);
    const Outcome outcome = Poll();
    if (outcome != Outcome::Running) return outcome;
  }
}

}  // namespace sorvane
