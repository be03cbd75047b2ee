#pragma once
// A shell script standing in for the mail program, and reading back what it was given: each run
// writes its arguments to a file (NUL after each, replacing the previous run's) and, when a
// capture folder is given, copies every file that follows "--attach" there, as the mail program
// would have read it at the hand-over.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::test {

// Writes the script (executable) to script.
void WriteMailRecorder(const std::filesystem::path& script, const std::filesystem::path& argsFile,
                       const std::filesystem::path& captureFolder = {});

// The arguments of the last run, in order; empty when the recorder has not run.
std::vector<std::string> RecordedMailArgs(const std::filesystem::path& argsFile);

// NUL-terminated parts of bytes.
std::vector<std::string> SplitAtNul(const std::vector<uint8_t>& bytes);

// The values that follow each occurrence of option ("--attach a --attach b" gives a, b).
std::vector<std::string> ValuesAfter(const std::vector<std::string>& args,
                                     const std::string& option);

}  // namespace sorvane::test
