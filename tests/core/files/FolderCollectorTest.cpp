// Folder collection: skipped names, symbolic links, order, stop requests.

#include <gtest/gtest.h>

#include <functional>

#include "core/files/FolderCollector.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

using test::TempDir;
using test::WriteAll;
namespace fs = std::filesystem;

// root/
//   b.txt, a.txt, Desktop.ini, THUMBS.DB, old-thumbs.db
//   sub/ c.txt, thumbs.db, deeper/ d.txt
//   loop -> root (symbolic link to a folder), alias.txt -> a.txt
struct Tree {
  // Builds the fixture tree in a fresh temporary directory. Every file holds a single byte, so
  // only names and structure matter to the walk.
  Tree() {
    root = dir.path() / "root";
    fs::create_directories(root / "sub" / "deeper");
    // The names are written out of order ("b.txt" before "a.txt") so the walk's sorting shows in
    // the results. "old-thumbs.db" only contains a skipped name, so it must still be collected.
    for (const char* name : {"b.txt", "a.txt", "Desktop.ini", "THUMBS.DB", "old-thumbs.db"})
      WriteAll(root / name, {1});
    for (const char* name : {"c.txt", "thumbs.db"}) WriteAll(root / "sub" / name, {2});
    WriteAll(root / "sub" / "deeper" / "d.txt", {3});
    // A link back to root would make a walk that followed folder links recurse without end. The
    // tests expect both this link and the file link alias.txt to be left out of every list.
    fs::create_directory_symlink(root, root / "loop");
    fs::create_symlink(root / "a.txt", root / "alias.txt");
  }
  TempDir dir;
  fs::path root;
};

TEST(FolderCollector, RecursiveWalkSkipsSystemFilesAndLinks) {
  Tree tree;
  CFolderCollector collector;
  std::vector<fs::path> files, folders;
  // A recursive walk that also fills the folder list. Collect returns true because no stop is
  // requested.
  ASSERT_TRUE(collector.Collect(tree.root, true, files, &folders));
  const fs::path& r = tree.root;
  // Byte order sorts "Desktop.ini" and "THUMBS.DB" before the lowercase names, and both are
  // dropped. "sub" sorts after every root file, so its contents follow them, and its own file
  // precedes the deeper folder's file.
  EXPECT_EQ(files, (std::vector<fs::path>{r / "a.txt", r / "b.txt", r / "old-thumbs.db",
                                          r / "sub" / "c.txt", r / "sub" / "deeper" / "d.txt"}));
  // The folder list holds neither root itself nor the loop link, only real subfolders in walk
  // order.
  EXPECT_EQ(folders, (std::vector<fs::path>{r / "sub", r / "sub" / "deeper"}));
  EXPECT_TRUE(collector.UnreadableFolders().empty());
}

TEST(FolderCollector, FlatWalkTakesOnlyTheTopFiles) {
  Tree tree;
  CFolderCollector collector;
  std::vector<fs::path> files, folders;
  // With recursion off, subfolders are neither entered nor listed, so the folder list stays empty
  // even though "sub" exists.
  ASSERT_TRUE(collector.Collect(tree.root, false, files, &folders));
  EXPECT_EQ(files, (std::vector<fs::path>{tree.root / "a.txt", tree.root / "b.txt",
                                          tree.root / "old-thumbs.db"}));
  EXPECT_TRUE(folders.empty());
}

TEST(FolderCollector, SkippedNamesInAnyCase) {
  // The match is on the whole name and ignores case. A suffix, a prefix, an extra letter, a
  // truncated name or the empty name is not skipped.
  for (const char* name :
       {"desktop.ini", "DESKTOP.INI", "Desktop.Ini", "thumbs.db", "Thumbs.db", "THUMBS.DB"})
    EXPECT_TRUE(CFolderCollector::IsSkippedName(name)) << name;
  for (const char* name : {"desktop.ini.zqf", "mydesktop.ini", "thumbs.dbx", "thumbs", ""})
    EXPECT_FALSE(CFolderCollector::IsSkippedName(name)) << name;
}

// Runs a hook each time the walk asks whether to stop, which it does once after every entry.
class EntryHookUserInterface : public test::RecordingUserInterface {
 public:
  std::function<void()> afterEntry;
  // Always answers "no cancel", so any stop can come only from the collector's own flag, set by
  // the hook.
  bool CancelRequested() override {
    if (afterEntry) afterEntry();
    return false;
  }
};

TEST(FolderCollector, StopFlagEndsTheWalkBeforeTheNextEntry) {
  Tree tree;
  EntryHookUserInterface ui;
  CFolderCollector collector(&ui);
  int seen = 0;
  ui.afterEntry = [&] {
    // Root entries in byte order begin "Desktop.ini", "THUMBS.DB", "a.txt". Stopping after the
    // second check ends the walk before "a.txt", and seen staying at 2 shows no further entry was
    // visited.
    if (++seen == 2) collector.RequestStop();
  };
  std::vector<fs::path> files;
  EXPECT_FALSE(collector.Collect(tree.root, true, files));
  EXPECT_EQ(seen, 2);
  // Sorted entries: "Desktop.ini" (skipped), "THUMBS.DB" (skipped) come first in byte order.
  EXPECT_TRUE(files.empty());

  EntryHookUserInterface againUi;
  CFolderCollector again(&againUi);
  int count = 0;
  againUi.afterEntry = [&] {
    // Stopping after the third check comes after "a.txt" was already taken, so it is the only file
    // collected.
    if (++count == 3) again.RequestStop();
  };
  files.clear();
  EXPECT_FALSE(again.Collect(tree.root, true, files));
  EXPECT_EQ(files, std::vector<fs::path>{tree.root / "a.txt"});
}

TEST(FolderCollector, CancelFromTheInterfaceStopsTheWalk) {
  Tree tree;
  test::RecordingUserInterface ui;
  // With cancel set, the interface reports a cancel at its first check. The collector takes that
  // as its own stop, which StopRequested then reports.
  ui.cancel = true;
  CFolderCollector collector(&ui);
  std::vector<fs::path> files;
  EXPECT_FALSE(collector.Collect(tree.root, true, files));
  EXPECT_TRUE(collector.StopRequested());
  EXPECT_TRUE(files.empty()) << "the first entry in byte order is the skipped Desktop.ini";

  // A stop requested before Collect makes the walk end with nothing collected, even without a user
  // interface.
  CFolderCollector stoppedFirst;
  stoppedFirst.RequestStop();
  files.clear();
  EXPECT_FALSE(stoppedFirst.Collect(tree.root, true, files));
  EXPECT_TRUE(files.empty());
}

TEST(FolderCollector, AMissingFolderIsReportedNotCollected) {
  TempDir dir;
  CFolderCollector collector;
  std::vector<fs::path> files;
  // A missing root is not a failure. Collect returns true and lists the path among the unreadable
  // folders instead of throwing or collecting.
  EXPECT_TRUE(collector.Collect(dir / "nowhere", true, files));
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(collector.UnreadableFolders(), std::vector<fs::path>{dir / "nowhere"});
}

}  // namespace
}  // namespace sorvane
