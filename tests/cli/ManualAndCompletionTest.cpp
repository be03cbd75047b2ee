// The manual pages are the --help texts, line for line, in both languages; the shell completion
// offers the commands and options that --help lists.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::Lines;
using test::RunCli;
using test::TempDir;

// The lines of a manual page as a reader sees their text: roff escapes undone.
std::set<std::string> ManualLines(const fs::path& page) {
  // A page that cannot be opened yields an empty set, which the test reports through its
  // ASSERT_FALSE.
  std::ifstream in(page);
  std::set<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // "\&" is a zero-width roff escape that is only stripped at the start of a line.
    if (line.rfind("\\&", 0) == 0) line.erase(0, 2);
    // Each "\e" becomes one backslash; the next search starts after that backslash. For example,
    // "a\eb" reads "a\b".
    for (size_t at = line.find("\\e"); at != std::string::npos; at = line.find("\\e", at + 1)) {
      line.replace(at, 2, "\\");
    }
    // Collected as a set, repeated lines collapse, so a count of 1 means the line is present.
    lines.insert(line);
  }
  return lines;
}

// The command names of the general help: indented words followed by a summary.
std::vector<std::string> CommandNames(const std::string& help) {
  // For example, after a line "Commands:", the line "  encrypt   Encrypts files" yields "encrypt".
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string& line : Lines(help)) {
    // A blank line ends the list that a line ending in a colon opened.
    if (line.empty()) inList = false;
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] >= 'a' && line[2] <= 'z') {
      // If the line has no further space, find gives npos and substr takes the rest of the line.
      const std::string name = line.substr(2, line.find(' ', 2) - 2);
      // An indented word counts inside a list, or anywhere when three spaces separate it from a
      // summary.
      if (inList || line.find("   ", 2) != std::string::npos) names.push_back(name);
    }
    // The colon is checked last, so the heading line itself is never taken as a name.
    if (!line.empty() && line.back() == ':') inList = true;
  }
  return names;
}

TEST(CliManual, EveryHelpLineIsInTheManualOfItsLanguage) {
  TempDir scratch;
  for (const std::string language : {"en", "ja"}) {
    // The English page lies at the folder's root (the empty part adds nothing), and the Japanese
    // page lies under ja.
    const fs::path page =
        fs::path(SORVANE_MAN_FOLDER) / (language == "ja" ? "ja" : "") / "sorvane-cli.1";
    const std::set<std::string> manual = ManualLines(page);
    ASSERT_FALSE(manual.empty()) << page;
    const CliRun general = RunCli({"--lang", language, "--help"}, scratch);
    ASSERT_EQ(general.exitCode, 0);
    const std::vector<std::string> commands = CommandNames(general.out);
    // Finding at least 18 commands guards against the parser silently finding too few.
    EXPECT_GE(commands.size(), 18u) << general.out;
    std::vector<std::string> helps{general.out};
    for (const std::string& command : commands) {
      const CliRun one = RunCli({"--lang", language, command, "--help"}, scratch);
      EXPECT_EQ(one.exitCode, 0) << command;
      helps.push_back(one.out);
      // Each command must have its own ".SS" subsection heading in the page.
      EXPECT_EQ(manual.count(".SS " + command), 1u) << language << ' ' << command;
    }
    for (size_t h = 0; h < helps.size(); ++h) {
      const std::vector<std::string> lines = Lines(helps[h]);
      for (size_t i = 0; i < lines.size(); ++i) {
        // The general usage line stands in the synopsis without its "Usage:" label.
        if (lines[i].empty() || (h == 0 && i == 0)) continue;
        // Every other non-empty help line must appear verbatim in the page.
        EXPECT_EQ(manual.count(lines[i]), 1u) << language << ": " << lines[i];
      }
    }
  }
}

// What the bash completion offers for a command line being typed (the last word).
std::vector<std::string> Complete(const std::vector<std::string>& words) {
  std::ostringstream script;
  // The binary's folder goes first on PATH, so the completion script can call the program it
  // completes.
  script << "PATH='" << fs::path(SORVANE_CLI_BINARY).parent_path().string() << "':$PATH; "
         << "source '" << SORVANE_COMPLETION_FOLDER << "/sorvane-cli.bash'; COMP_WORDS=(";
  for (const std::string& word : words) script << " '" << word << "'";
  // COMP_CWORD is the index of the last word, the one being completed.
  script << "); COMP_CWORD=" << words.size() - 1
         << "; _sorvane_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string command = "bash -c \"" + [&] {
    std::string quoted;
    for (char c : script.str()) {
      if (c == '"' || c == '\\' || c == '$') quoted += '\\';
      quoted += c;
    }
    return quoted;
  }() + "\"";
  FILE* out = popen(command.c_str(), "r");
  std::vector<std::string> offered;
  if (out == nullptr) return offered;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // With no candidates, printf still prints one empty line; dropping empty lines turns that into
    // an empty list.
    if (!text.empty()) offered.push_back(text);
  }
  pclose(out);
  return offered;
}

TEST(CliCompletion, OffersTheCommandsAndOptionsOfTheHelp) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> offered;
  };
  // Results are compared as ordered vectors, so for --lang the order ja, en matters. After --name,
  // a free value, nothing is offered.
  const Case cases[] = {
      {{"sorvane-cli", "enc"}, {"encrypt"}},
      {{"sorvane-cli", "re"}, {"recipients"}},
      {{"sorvane-cli", "--ho"}, {"--home"}},
      {{"sorvane-cli", "--lang", ""}, {"ja", "en"}},
      {{"sorvane-cli", "--home", "/tmp", "encrypt", "--li"}, {"--limit"}},
      {{"sorvane-cli", "decrypt", "--ou"}, {"--out"}},
      {{"sorvane-cli", "decrypt", "-", "--std"}, {"--stdout"}},
      {{"sorvane-cli", "encrypt", "-", "--na"}, {"--name"}},
      {{"sorvane-cli", "encrypt", "-", "--allow"}, {"--allow-terminal"}},
      {{"sorvane-cli", "encrypt", "-", "--name", ""}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Complete(c.words), c.offered) << c.words.back();
  }
}

}  // namespace
}  // namespace sorvane
