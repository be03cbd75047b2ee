/*
 * Real-time timer: waits one poll period, or less when the worker ends.
 */
#include "net/ServicePollTimer.h"

#include <chrono>

#include "net/ServiceJob.h"

namespace sorvane {

void CSteadyPollTimer::WaitForNextPoll(const CServiceJob& job) {
  job.WaitForWorker(std::chrono::milliseconds(CServiceJob::kPollPeriodMs));
}

}  // namespace sorvane
