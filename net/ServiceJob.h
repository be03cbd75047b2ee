#pragma once
// CServiceJob: the core of the service progress window. It runs one service operation on a
// worker thread and watches it from the user-interface thread on a 500 ms timer: the status
// text follows the client's step counter, the job is complete when the counter reaches the
// mode's range, and a watchdog closes it when the current request has run for more than 10
// seconds or the connection check failed (result code 1).
//
// The desktop program calls Start() when its window opens and Poll() on every timer tick;
// the command-line tool and the tests call Run() with a poll timer (ServicePollTimer.h).
//
// Threads and ownership: the worker owns, together with the job, one shared state (the
// service client and the messages the worker wants shown). The worker never calls the user
// interface: its messages are shown by Poll() on the user-interface thread while the job is
// open; after the job closed early its late messages and results are not read. A job that is
// destroyed (or started again) while its worker still runs detaches that worker, which keeps
// the shared state alive until it ends.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/common/UserInterface.h"
#include "net/HttpFailure.h"
#include "net/ServiceClient.h"
#include "net/ServiceSettings.h"

namespace sorvane {

class IServicePollTimer;

class CServiceJob {
 public:
  // Modes the flows open the job in.
  static constexpr int kModeRegisterKey = 16;   // connection check, register public key
  static constexpr int kModeAccountCheck = 21;  // connection check, login
  static constexpr int kModeKeyStatus = 23;     // connection check, key status
  static constexpr int kModeServerKey = 255;    // connection check, server-generated key pair
  // Modes of the command-line tool.
  static constexpr int kModeConnectCheck = 1;    // connection check alone
  static constexpr int kModeFetchPublicKey = 5;  // registered public key of an address

  // Result code of kModeFetchPublicKey: written, or nothing written (network failure, no key,
  // or a reply that is not a key).
  static constexpr int kFetchWritten = 0;
  static constexpr int kFetchFailed = 2;

  static constexpr int kTimerId = 256;
  static constexpr int kPollPeriodMs = 500;
  // The watchdog closes the job when a request has run for more than this many whole seconds.
  static constexpr int kWatchdogSeconds = 10;

  enum class Outcome {
    Running,        // still open (Poll only)
    Completed,      // the step counter reached the range and the worker has ended
    Watchdog,       // closed by the watchdog (hanging request or failed connection check)
    UserCancelled,  // closed by the user's cancel
    EndedEarly,     // the worker ended without reaching the range
  };

  // settings: base URL and the host name shown in messages. buildLabel goes into the user
  // agent; empty takes the catalogue's build label.
  CServiceJob(IUserInterface& ui, const ServiceSettings& settings, std::string buildLabel = {});
  ~CServiceJob();
  CServiceJob(const CServiceJob&) = delete;
  CServiceJob& operator=(const CServiceJob&) = delete;

  // Parameters, set before Start (kept for later openings of the same job).
  void SetMode(int mode) { mode_ = mode; }
  void SetMailAndPassword(const std::string& mailAddress, const std::string& password);
  void SetKeyPath(const std::filesystem::path& path) { keyPath_ = path; }
  void SetOutputKeyPath(const std::filesystem::path& path) { outputKeyPath_ = path; }
  // kModeFetchPublicKey: the address (as typed) whose key is written to the output key path.
  void SetFetchAddress(const std::string& address) { fetchAddress_ = address; }

  // Opens the job: status ServiceStarting, a fresh client initialised with the base URL and
  // user agent and given the parameters, and the mode's worker started. false for an unknown
  // mode or when no thread can be started (nothing runs then).
  bool Start();
  // One timer tick (see the class comment). Once the job is closed, further polls return the
  // outcome it closed with.
  Outcome Poll();
  // Start, then poll after every wait of the timer until the job closes; the timer hears when
  // it has closed. The user's cancel (IUserInterface::CancelRequested) closes it as
  // UserCancelled.
  Outcome Run(IServicePollTimer& timer);
  // Closes the job as cancelled by the user (the cancel button). The worker's request is
  // stopped and it makes no further request, so it ends within about a second.
  void Cancel();

  // Readers for the caller after the job closed, and for poll timers while it runs.
  int Mode() const { return mode_; }
  int Range() const { return RangeOf(mode_); }
  std::string Title() const;
  std::string StatusText() const { return status_; }
  int StepCounter() const;
  int ResultCode() const;
  int LoggedIn() const;
  bool RequestInProgress() const;
  bool WorkerFinished() const;
  // Waits up to timeout for the worker of the last opening to end; true when it has ended.
  bool WaitForWorker(std::chrono::milliseconds timeout) const;
  const std::string& HostName() const { return hostName_; }
  // What went wrong with the worker's last request (kind None when it succeeded or the worker
  // has not ended), and the message that tells the user so.
  HttpFailure LastHttpFailure() const;
  std::string LastHttpFailureText() const;

  // Workers of all jobs that have not ended yet (those of jobs closed early included). A
  // program about to end checks it: a worker still inside a request must not meet the
  // libraries' exit-time clean-up.
  static int RunningWorkers();

  // The range of a mode (0 for an unknown one), its window title and its status text at a
  // step (empty where the mode has none).
  static int RangeOf(int mode);
  static std::string TitleOf(int mode);
  static std::string StatusTextFor(int mode, int step, const std::string& hostName);

 private:
  struct Shared;
  void ShowPendingMessages();
  Outcome Close(Outcome outcome);
  Outcome RunToClose(IServicePollTimer& timer);
  void ReleaseWorker();
  static void Work(const std::shared_ptr<Shared>& shared);

  IUserInterface& ui_;
  ServiceSettings settings_;
  std::string buildLabel_;
  std::string hostName_;
  int mode_ = 0;
  std::string mail_;
  std::string password_;
  std::filesystem::path keyPath_;
  std::filesystem::path outputKeyPath_;
  std::string fetchAddress_;

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool open_ = false;
  Outcome closedWith_ = Outcome::Running;
  std::string status_;
};

}  // namespace sorvane
