/*
 * Checks how ResolveAppFolder picks the application folder from AppFolderSources, in this order:
 * the home option, the SORVANE home, the executable folder when a regular Values.dat file sits
 * there, then the sorvane folder under an absolute XDG data home, and finally the one under
 * ~/.local/share. The chosen folder is created when missing. Failures come back as a non-empty
 * error that names the path. InitAppFolder stores the result for the whole process, and AppFolder
 * reads it back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AppFolder.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Writing empty contents creates an empty file, which is all the resolution needs as a marker.
void Touch(const fs::path& file) { test::WriteAll(file, {}); }

// Every source filled, each pointing somewhere different, so that the test sees which wins.
struct Sources {
  test::TempDir dir;
  AppFolderSources sources;
  // Only the exe folder exists beforehand, so the other expectations also show that the chosen
  // folder gets created.
  Sources() {
    fs::create_directories(dir / "exe");
    Touch(dir / "exe" / "Values.dat");
    sources.homeOption = (dir / "option").string();
    sources.sorvaneHome = (dir / "env").string();
    sources.executableFolder = dir / "exe";
    sources.xdgDataHome = (dir / "xdg").string();
    sources.userHome = (dir / "home").string();
  }
};

TEST(AppFolder, ResolutionOrder) {
  Sources s;
  AppFolderResult r = ResolveAppFolder(s.sources);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.folder, s.dir / "option");
  EXPECT_TRUE(fs::is_directory(s.dir / "option"));  // made when missing

  // Each source that wins is cleared in turn, so the next source in the order has to win.
  s.sources.homeOption.clear();
  r = ResolveAppFolder(s.sources);
  EXPECT_EQ(r.folder, s.dir / "env");

  s.sources.sorvaneHome.clear();
  r = ResolveAppFolder(s.sources);
  EXPECT_EQ(r.folder, s.dir / "exe");  // a portable copy: Values.dat next to the program

  // Without Values.dat the executable folder no longer counts, and the XDG data home is next.
  fs::remove(s.dir / "exe" / "Values.dat");
  r = ResolveAppFolder(s.sources);
  EXPECT_EQ(r.folder, s.dir / "xdg" / "sorvane");
  EXPECT_TRUE(fs::is_directory(s.dir / "xdg" / "sorvane"));

  // An unset or relative XDG_DATA_HOME falls back to ~/.local/share.
  for (const std::string xdg : {"", "relative/data"}) {
    s.sources.xdgDataHome = xdg;
    r = ResolveAppFolder(s.sources);
    EXPECT_EQ(r.folder, s.dir / "home" / ".local" / "share" / "sorvane") << xdg;
  }
  EXPECT_TRUE(fs::is_directory(s.dir / "home" / ".local" / "share" / "sorvane"));
}

TEST(AppFolder, ExecutableFolderCountsOnlyWithARegularSettingsFile) {
  Sources s;
  s.sources.homeOption.clear();
  s.sources.sorvaneHome.clear();
  fs::remove(s.dir / "exe" / "Values.dat");
  // A directory named Values.dat is not a regular file, so the executable folder is skipped even
  // though the name exists.
  fs::create_directory(s.dir / "exe" / "Values.dat");
  EXPECT_EQ(ResolveAppFolder(s.sources).folder, s.dir / "xdg" / "sorvane");
}

TEST(AppFolder, FailuresAreReportedNotGuessed) {
  Sources s;
  Touch(s.dir / "plainfile");
  // A home option that names an existing plain file cannot be made into a folder, so the result is
  // an error and no later source is tried.
  s.sources.homeOption = (s.dir / "plainfile").string();
  AppFolderResult r = ResolveAppFolder(s.sources);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("plainfile"), std::string::npos) << r.error;

  AppFolderSources none;
  // With every source empty there is no folder to fall back to, and the error must say so.
  r = ResolveAppFolder(none);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error.empty());
}

TEST(AppFolder, RelativeOptionBecomesAbsolute) {
  test::TempDir dir;
  const fs::path cwd = fs::current_path();
  // The working directory is changed so that the relative option resolves inside the temporary
  // folder.
  fs::current_path(dir.path());
  AppFolderSources sources;
  sources.homeOption = "sub/../mine";
  const AppFolderResult r = ResolveAppFolder(sources);
  // The old working directory is restored before any ASSERT, because a failing ASSERT returns from
  // the test at once.
  fs::current_path(cwd);
  ASSERT_TRUE(r.ok()) << r.error;
  // "sub/../mine" must come back collapsed to an absolute dir/mine, not with the ".." kept.
  EXPECT_EQ(r.folder, dir / "mine");
}

TEST(AppFolder, InitKeepsTheFolderOfTheProcess) {
  test::TempDir dir;
  // The process-wide folder is saved here and put back by SetAppFolder below, so later tests see
  // it unchanged.
  const fs::path before = AppFolder();
  const AppFolderResult r = InitAppFolder((dir / "home").string());
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(AppFolder(), dir / "home");
  EXPECT_EQ(SettingsFilePath(AppFolder()), dir / "home" / "Values.dat");
  SetAppFolder(before);

  // The process's own sources: the executable folder comes from /proc/self/exe.
  const AppFolderSources own = CurrentAppFolderSources("x");
  EXPECT_EQ(own.homeOption, "x");
  EXPECT_TRUE(fs::exists(own.executableFolder / "test_platform"));
}

}  // namespace
}  // namespace sorvane
