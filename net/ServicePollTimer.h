#pragma once
// The 500 ms timer of a service job run to its end by CServiceJob::Run. The command-line tool
// uses CSteadyPollTimer; tests put a timer in its place that moves a settable clock instead of
// waiting, so that the 10-second watchdog is exercised without waiting 10 seconds.

namespace sorvane {

class CServiceJob;

class IServicePollTimer {
 public:
  virtual ~IServicePollTimer() = default;
  // Returns when the job's next poll is due.
  virtual void WaitForNextPoll(const CServiceJob& job) = 0;
  // The job run by CServiceJob::Run has closed (completed, watchdog, cancel or ended early):
  // a progress window goes away here, before the flow goes on.
  virtual void JobClosed(const CServiceJob& job) { (void)job; }
};

// Real time: returns after one poll period, or earlier when the job's worker has ended (there
// is nothing left to wait for then, and the result is read at once).
class CSteadyPollTimer : public IServicePollTimer {
 public:
  void WaitForNextPoll(const CServiceJob& job) override;
};

}  // namespace sorvane
