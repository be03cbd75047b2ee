/*
 * Builds a POSIX shell script that stands in for the mail program, and reads back what it
 * recorded. The script writes each argument followed by NUL, SplitAtNul cuts the file at each NUL,
 * and ValuesAfter picks the arguments that follow an option.
 */
#include "tests/support/MailRecording.h"

#include <system_error>

#include "tests/support/TempDir.h"

namespace sorvane::test {

void WriteMailRecorder(const std::filesystem::path& script, const std::filesystem::path& argsFile,
                       const std::filesystem::path& captureFolder) {
  // ': >' empties the arguments file at each run, so only the last run is kept; the paths go
  // inside single quotes, so they must not contain a single quote themselves.
  std::string text = "#!/bin/sh\n: > '" + argsFile.string() +
                     "'\nprev=\nfor a in \"$@\"; do\n  printf '%s\\0' \"$a\" >> '" +
                     argsFile.string() + "'\n";
  if (!captureFolder.empty()) {
    std::filesystem::create_directories(captureFolder);
    // prev holds the argument before the current one, so a file is copied exactly when it follows
    // --attach.
    text += "  if [ \"$prev\" = --attach ]; then cp \"$a\" '" + captureFolder.string() + "'/; fi\n";
  }
  text += "  prev=$a\ndone\nexit 0\n";
  WriteAll(script, std::vector<uint8_t>(text.begin(), text.end()));
  // owner_all gives read, write and execute to the owner and replaces all other bits, which makes
  // the script runnable.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::string> RecordedMailArgs(const std::filesystem::path& argsFile) {
  std::error_code ec;
  // A missing file means the recorder never ran, which gives an empty list rather than an error.
  if (!std::filesystem::exists(argsFile, ec)) return {};
  return SplitAtNul(ReadAll(argsFile));
}

// Bytes after the last NUL are dropped and an empty argument becomes an empty string; 'a', NUL,
// NUL, 'b' gives {"a", ""}.
std::vector<std::string> SplitAtNul(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> parts;
  std::string current;
  for (uint8_t b : bytes) {
    if (b == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(b);
    }
  }
  return parts;
}

std::vector<std::string> ValuesAfter(const std::vector<std::string>& args,
                                     const std::string& option) {
  std::vector<std::string> values;
  // i + 1 < size stops an option given as the last argument from reading past the end.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) values.push_back(args[i + 1]);
  return values;
}

}  // namespace sorvane::test
