#pragma once
// The containers and plaintexts this run has completed, kept so that an interrupted run can
// still tell the user what is done. Each output is added as it is committed (ordinary code):
// its line is formatted into a fixed buffer then. The signal handler only writes that buffer
// with write(2): no allocation, no formatting, nothing but async-signal-safe calls.

#include <filesystem>

namespace sorvane::cli {

// Starts listening to the outputs the jobs commit.
void TrackCompletedOutputs();

// Adds one completed output (the listener); the first also prepares the heading in the
// current language.
void AddCompletedOutput(const std::filesystem::path& output);

// Writes the heading and one line per completed output to fd; nothing when none was
// completed. Async-signal-safe.
void WriteCompletedOutputs(int fd);

}  // namespace sorvane::cli
