#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/app/StartupArguments.h"

namespace sorvane::gui {
namespace {

using Kind = CStartupArguments::Kind;
using Command = CStartupArguments::Command;

std::vector<std::string> Texts(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.push_back(path.native());
  return texts;
}

TEST(StartupArguments, TheFirstArgumentDecidesWhatTheStartIsForAndWhichPathsItCarries) {
  const struct {
    std::vector<std::string> arguments;
    Kind kind;
    Command command;  // looked at for Switch only
    std::string switchText;
    std::vector<std::string> paths;
    bool second;     // runs on while another instance runs
    bool clipboard;  // takes its paths from the clipboard
  } cases[] = {
      {{}, Kind::None, Command::Encrypt, "", {}, false, false},
      {{"-E"}, Kind::Switch, Command::Encrypt, "-E", {}, true, true},
      {{"-D"}, Kind::Switch, Command::Decrypt, "-D", {}, true, true},
      {{"-T"}, Kind::Switch, Command::Transfer, "-T", {}, true, true},
      {{"-H"}, Kind::Switch, Command::History, "-H", {}, true, true},
      {{"-K"}, Kind::Switch, Command::Wipe, "-K", {}, true, true},
      // Key repair takes no paths and leaves the clipboard alone; alone it is one argument.
      {{"-R"}, Kind::Switch, Command::KeyRepair, "-R", {}, true, false},
      {{"-R", "x"}, Kind::Switch, Command::KeyRepair, "-R", {"x"}, false, false},
      // Paths after a switch, as file managers pass them: the clipboard is not read.
      {{"-E", "/a/b.txt", "c d"},
       Kind::Switch,
       Command::Encrypt,
       "-E",
       {"/a/b.txt", "c d"},
       true,
       false},
      {{"-K", "/a,b", "x\ny"}, Kind::Switch, Command::Wipe, "-K", {"/a,b", "x\ny"}, true, false},
      {{"-D", ""}, Kind::Switch, Command::Decrypt, "-D", {""}, true, false},
      // Switches are whole, exact strings; anything else alone is a file opened directly.
      {{"-e"}, Kind::DirectPath, Command::Encrypt, "", {"-e"}, true, false},
      {{"-Ex"}, Kind::DirectPath, Command::Encrypt, "", {"-Ex"}, true, false},
      {{"/E"}, Kind::DirectPath, Command::Encrypt, "", {"/E"}, true, false},
      {{" -E"}, Kind::DirectPath, Command::Encrypt, "", {" -E"}, true, false},
      {{"/home/u/a,b.zqf"},
       Kind::DirectPath,
       Command::Encrypt,
       "",
       {"/home/u/a,b.zqf"},
       true,
       false},
      {{"/install"}, Kind::DirectPath, Command::Encrypt, "", {"/install"}, true, false},
      // Two paths without a switch (a launcher given two files) or an unknown first word with
      // more: a normal start that hands its paths over when another instance runs.
      {{"a.zqf", "b.zqf"}, Kind::None, Command::Encrypt, "", {"a.zqf", "b.zqf"}, false, false},
      {{"--home", "/tmp/h"}, Kind::None, Command::Encrypt, "", {"--home", "/tmp/h"}, false, false},
      {{"a", "-E"}, Kind::None, Command::Encrypt, "", {"a", "-E"}, false, false},
      {{"/Install"}, Kind::Install, Command::Encrypt, "/Install", {}, true, false},
      {{"/Install", "x"}, Kind::Install, Command::Encrypt, "/Install", {"x"}, false, false},
      {{"/Uninstall"}, Kind::Uninstall, Command::Encrypt, "/Uninstall", {}, true, false},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.arguments) label += "[" + a + "]";
    const CStartupArguments arguments(c.arguments);
    EXPECT_EQ(arguments.GetKind(), c.kind) << label;
    if (c.kind == Kind::Switch) {
      EXPECT_EQ(arguments.GetCommand(), c.command) << label;
    }
    EXPECT_EQ(arguments.SwitchText(), c.switchText) << label;
    EXPECT_EQ(Texts(arguments.Paths()), c.paths) << label;
    EXPECT_EQ(arguments.RunsAsSecondInstance(), c.second) << label;
    EXPECT_EQ(arguments.ReadsClipboard(), c.clipboard) << label;
  }
}

TEST(StartupArguments, ArgvLeavesOutTheProgramNameAndKeepsPathBytes) {
  const char* argv[] = {"/usr/bin/sorvane", "-H", "/tmp/\xff\xfe.zqf"};
  const CStartupArguments arguments = CStartupArguments::FromArgv(3, argv);
  EXPECT_EQ(arguments.GetKind(), Kind::Switch);
  EXPECT_EQ(arguments.GetCommand(), Command::History);
  ASSERT_EQ(arguments.Paths().size(), 1u);
  EXPECT_EQ(arguments.Paths()[0].native(), "/tmp/\xff\xfe.zqf");

  const char* alone[] = {"sorvane"};
  EXPECT_EQ(CStartupArguments::FromArgv(1, alone).GetKind(), Kind::None);
}

}  // namespace
}  // namespace sorvane::gui
