#include "cli/CompletedOutputs.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/container/PendingOutput.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {
namespace {

// The heading, prepared before the first line is published.
char g_heading[512];
size_t g_headingLength = 0;
// Told once, when a line no longer fits.
char g_notListed[512];
size_t g_notListedLength = 0;

// The lines: written only by the committing thread, read by the handler up to g_published.
char g_lines[64 * 1024];
std::atomic<size_t> g_published{0};
std::atomic<bool> g_overflow{false};
static_assert(std::atomic<size_t>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

size_t CopyText(const std::string& text, char* out, size_t capacity) {
  const size_t length = text.size() < capacity ? text.size() : capacity;
  std::memcpy(out, text.data(), length);
  return length;
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

void TrackCompletedOutputs() { CPendingOutput::SetCommitListener(&AddCompletedOutput); }

void AddCompletedOutput(const std::filesystem::path& output) {
  // The texts are taken at the first output, in the language the run has chosen by then.
  if (g_headingLength == 0) {
    g_headingLength = CopyText(std::string(Tr(TextId::CliInterruptedCompleted)) + "\n", g_heading,
                               sizeof g_heading);
    g_notListedLength = CopyText(std::string(Tr(TextId::CliInterruptedMoreCompleted)) + "\n",
                                 g_notListed, sizeof g_notListed);
  }
  const std::string line = "  " + output.string() + "\n";
  const size_t used = g_published.load(std::memory_order_relaxed);
  if (line.size() > sizeof g_lines - used) {
    g_overflow.store(true);
    return;
  }
  std::memcpy(g_lines + used, line.data(), line.size());
  g_published.store(used + line.size(), std::memory_order_release);
}

void WriteCompletedOutputs(int fd) {
  const size_t published = g_published.load(std::memory_order_acquire);
  if (published == 0) return;
  WriteAll(fd, g_heading, g_headingLength);
  WriteAll(fd, g_lines, published);
  if (g_overflow.load()) WriteAll(fd, g_notListed, g_notListedLength);
}

}  // namespace sorvane::cli
