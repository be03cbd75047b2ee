/*
 * Checks three things: how the kernel's mount table text becomes MountEntry values, how a mount is
 * judged a removable medium against a fake sysfs tree, and how CMountWatcher rereads a table file
 * and signals what changed. The watcher tests write the table into a temporary file and build the
 * watcher on that path and the fake sysfs root. They rewrite the file before each Rescan() and
 * compare Mounts() with ParseMountInfo() of the same text, so the parser is what defines the
 * expected list. The last test runs the test program again inside a private mount namespace, where
 * a real mount wakes the watcher without Rescan().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "gui/platform/MountTable.h"
#include "gui/platform/MountWatcher.h"
#include "tests/support/TempDir.h"

namespace sorvane::gui {
namespace {

namespace fs = std::filesystem;

// Each constant is one line in the /proc/self/mountinfo layout: mount id, parent id, major:minor,
// root, mount point, options, optional fields, the "-" separator, file system type, source and
// super options.
const char kRoot[] = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n";
const char kProc[] = "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n";
// The mount point holds the octal escape for a space, so it reads back as "/media/u/KEY DISK". It
// lies both on the removable disk sdb and under /media.
const char kUsb[] =
    "40 22 8:17 / /media/u/KEY\\040DISK rw,nosuid,nodev shared:90 - vfat /dev/sdb1 rw,uid=1000\n";
// The card counts as removable only because FakeSys marks mmcblk0 removable. kSecondDisk is on the
// fixed disk sdc, so mounting it changes the table but announces nothing.
const char kCard[] = "41 22 179:1 / /mnt/card rw - exfat /dev/mmcblk0p1 rw\n";
const char kSecondDisk[] = "42 22 8:33 / /srv rw - ext4 /dev/sdc1 rw\n";

TEST(MountTable, LinesOfTheKernelTableBecomeEntriesAndMalformedOnesAreSkipped) {
  const std::string table = std::string(kRoot) +
                            // no optional fields, escapes in the mount point and the source
                            "50 22 0:45 / /home/u/my\\040files\\011x rw - fuse.sshfs "
                            "u@host:/a\\134b rw\n"
                            // several optional fields
                            "51 22 0:46 /sub /mnt/b rw shared:3 master:2 propagate_from:1 - "
                            "tmpfs tmpfs rw\n"
                            // malformed: no separator, too few fields, bad numbers, bad device
                            "52 22 0:47 / /mnt/c rw ext4 /dev/x rw\n"
                            "53 22\n"
                            "x 22 0:48 / /mnt/d rw - ext4 /dev/y rw\n"
                            "54 22 048 / /mnt/e rw - ext4 /dev/z rw\n"
                            "55 22 0:99999999999 / /mnt/f rw - ext4 /dev/z rw\n"
                            "56 22 0:49 / /mnt/g rw -\n"
                            "\n"
                            // a last line without a line break
                            "57 22 0:50 / /mnt/h rw - ext4 /dev/h rw";
  const std::vector<MountEntry> entries = ParseMountInfo(table);
  const std::vector<MountEntry> expected = {
      {22, 8, 2, "/", "ext4", "/dev/sda2"},
      {50, 0, 45, "/home/u/my files\tx", "fuse.sshfs", "u@host:/a\\b"},
      {51, 0, 46, "/mnt/b", "tmpfs", "tmpfs"},
      {57, 0, 50, "/mnt/h", "ext4", "/dev/h"},
  };
  EXPECT_EQ(entries, expected);
}

// Only a backslash followed by exactly three octal digits up to \377 is decoded. Two digits,
// "\400", a non-octal digit or a lone backslash are all kept as written.
TEST(MountTable, OnlyThreeOctalDigitsAreAnEscape) {
  const struct {
    const char* field;
    const char* text;
  } cases[] = {
      {"a\\040b", "a b"}, {"\\012", "\n"},    {"\\134\\134", "\\\\"}, {"end\\04", "end\\04"},
      {"\\400", "\\400"}, {"\\08x", "\\08x"}, {"\\", "\\"},           {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeMountField(c.field), c.text) << c.field;
}

// The fixed seed makes any failing round repeat. Each round cuts the seed table at a random length
// and then overwrites up to seven random bytes with any byte value. The parser must neither crash
// nor give more than one entry per line.
TEST(MountTable, DamagedTablesNeverGiveMoreEntriesThanLines) {
  const std::string seed = std::string(kRoot) + kProc + kUsb + kCard;
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed.substr(0, random() % (seed.size() + 1));
    for (int flips = static_cast<int>(random() % 8); flips > 0 && !text.empty(); --flips) {
      text[random() % text.size()] = static_cast<char>(random() % 256);
    }
    // One more than the number of line breaks, because the last line may end without one.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    EXPECT_LE(ParseMountInfo(text).size(), lines);
  }
}

// A sysfs tree with a removable USB disk (sdb), the fixed system disk (sda) and a card reader
// that says it is removable (mmcblk0).
class FakeSys {
 public:
  // Four disks, each with a "removable" file holding '0' or '1' and one folder per partition, laid
  // out as block/<disk>/<partition>.
  FakeSys() {
    Disk("sda", '0', {"sda1", "sda2"});
    Disk("sdb", '1', {"sdb1"});
    Disk("sdc", '0', {"sdc1"});
    Disk("mmcblk0", '1', {"mmcblk0p1"});
  }
  const fs::path& root() const { return dir_.path(); }

 private:
  void Disk(const std::string& name, char removable, const std::vector<std::string>& parts) {
    const fs::path disk = dir_ / "block" / name;
    fs::create_directories(disk);
    std::ofstream(disk / "removable") << removable << "\n";
    for (const std::string& part : parts) fs::create_directories(disk / part);
  }
  // The tree lives only as long as the TempDir, which owns it.
  test::TempDir dir_;
};

// A partition is matched through its disk's folder and a whole disk by its own name. Any mount
// under /media/ or /run/media/ is removable even on the fixed sdc, but "/mediax" does not match
// that prefix. Unknown devices, "/dev/.." and sources outside /dev are not removable.
TEST(MountTable, RemovableMediaAreToldByTheDiskOrByTheMediaFolders) {
  FakeSys sys;
  const struct {
    const char* mountPoint;
    const char* source;
    bool removable;
  } cases[] = {
      {"/", "/dev/sda2", false},
      {"/mnt/usb", "/dev/sdb1", true},   // a partition of a removable disk
      {"/mnt/whole", "/dev/sdb", true},  // the whole removable disk
      {"/mnt/card", "/dev/mmcblk0p1", true},
      {"/srv", "/dev/sdc1", false},
      {"/media/u/STICK", "/dev/sdc1", true},  // the desktop's folder for media
      {"/run/media/u/STICK", "/dev/sdc1", true},
      {"/mediax", "/dev/sdc1", false},
      {"/mnt/x", "/dev/unknown1", false},
      {"/mnt/x", "/dev/..", false},
      {"/tmp", "tmpfs", false},
  };
  for (const auto& c : cases) {
    MountEntry entry;
    entry.mountPoint = c.mountPoint;
    entry.source = c.source;
    EXPECT_EQ(IsRemovableMedium(entry, sys.root()), c.removable) << c.mountPoint << c.source;
  }
}

class MountWatcherTest : public ::testing::Test {
 protected:
  // Binary mode writes the text byte for byte, so the watcher reads exactly what the step's table
  // says.
  void WriteTable(const std::string& text) { std::ofstream(table_, std::ios::binary) << text; }

  test::TempDir dir_;
  // This must stay declared after dir_: members are initialized in declaration order, and this
  // path is built from dir_.
  fs::path table_ = dir_ / "mountinfo";
  FakeSys sys_;
};

// Each Rescan() emits MountsChanged once when the table differs from the last reading and nothing
// when it is the same. MediumMounted carries the decoded mount point of each removable mount that
// is new. Taking the USB mount out and putting it back announces it again, while the fixed disk is
// never announced.
TEST_F(MountWatcherTest, ANewRemovableMountIsAnnouncedAndEveryChangeSignalled) {
  WriteTable(std::string(kRoot) + kProc);
  CMountWatcher watcher(table_, sys_.root());
  EXPECT_EQ(watcher.Mounts().size(), 2u);
  QSignalSpy mounted(&watcher, &CMountWatcher::MediumMounted);
  QSignalSpy changed(&watcher, &CMountWatcher::MountsChanged);

  const struct {
    const char* name;
    std::string table;
    QStringList mountedPoints;
    int changes;
  } steps[] = {
      {"nothing changed", std::string(kRoot) + kProc, {}, 0},
      {"USB memory and card",
       std::string(kRoot) + kProc + kUsb + kCard,
       {"/media/u/KEY DISK", "/mnt/card"},
       1},
      {"read again without a change", std::string(kRoot) + kProc + kUsb + kCard, {}, 0},
      {"card taken out", std::string(kRoot) + kProc + kUsb, {}, 1},
      {"a fixed disk mounted", std::string(kRoot) + kProc + kUsb + kSecondDisk, {}, 1},
      {"USB memory taken out", std::string(kRoot) + kProc + kSecondDisk, {}, 1},
      {"USB memory back",
       std::string(kRoot) + kProc + kSecondDisk + kUsb,
       {"/media/u/KEY DISK"},
       1},
  };
  for (const auto& step : steps) {
    // Clearing both spies makes every expectation count only the signals of this step's Rescan().
    mounted.clear();
    changed.clear();
    WriteTable(step.table);
    watcher.Rescan();
    QStringList points;
    for (const auto& arguments : mounted) points << arguments.at(0).toString();
    EXPECT_EQ(points, step.mountedPoints) << step.name;
    EXPECT_EQ(changed.count(), step.changes) << step.name;
    EXPECT_EQ(watcher.Mounts(), ParseMountInfo(step.table)) << step.name;
  }
}

// After the file is deleted, the two entries of the last good reading stay and no change is
// signalled.
TEST_F(MountWatcherTest, AnUnreadableTableKeepsTheLastReading) {
  WriteTable(std::string(kRoot) + kUsb);
  CMountWatcher watcher(table_, sys_.root());
  QSignalSpy changed(&watcher, &CMountWatcher::MountsChanged);
  fs::remove(table_);
  watcher.Rescan();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(watcher.Mounts().size(), 2u);
}

// The default constructor watches the process's own mount table, which always contains "/". A path
// that cannot be opened leaves IsWatching() false.
TEST(MountWatcher, WaitsOnTheProcessOwnMountTable) {
  CMountWatcher watcher;
  EXPECT_TRUE(watcher.IsWatching());
  const auto& mounts = watcher.Mounts();
  EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(),
                          [](const MountEntry& entry) { return entry.mountPoint == "/"; }));
  CMountWatcher missing("/nonexistent/mountinfo", "/sys");
  EXPECT_FALSE(missing.IsWatching());
}

// The kernel's own notice: a mount made in a private mount namespace (a user namespace gives
// the right to mount there) wakes the watcher without anyone asking it to read again. The test
// program runs this test again inside such a namespace.
TEST(MountWatcher, TheKernelWakesItOnAMount) {
  // Outer run: first check that "unshare -rm" (root mapping in a new user namespace plus a private
  // mount namespace) works here, and skip if it does not. Then start this same test alone inside
  // such a namespace, with the variable set so that it takes the inner branch.
  if (std::getenv("SORVANE_TEST_IN_MOUNT_NAMESPACE") == nullptr) {
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0) {
      GTEST_SKIP() << "no private mount namespace here";
    }
    QProcess inside;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SORVANE_TEST_IN_MOUNT_NAMESPACE", "1");
    inside.setProcessEnvironment(environment);
    inside.start("unshare", {"-rm", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=MountWatcher.TheKernelWakesItOnAMount"});
    ASSERT_TRUE(inside.waitForFinished(60000));
    EXPECT_EQ(inside.exitCode(), 0) << inside.readAllStandardOutput().toStdString();
    return;
  }
  // Inner run: the tmpfs mounted here is seen only in this namespace, and MountsChanged must
  // arrive within ten seconds with no Rescan() call. Unmounting it must wake the watcher again.
  test::TempDir dir;
  CMountWatcher watcher;
  ASSERT_TRUE(watcher.IsWatching());
  QSignalSpy changed(&watcher, &CMountWatcher::MountsChanged);
  ASSERT_EQ(QProcess::execute("mount", {"-t", "tmpfs", "none", QString::fromStdString(dir.path())}),
            0);
  ASSERT_TRUE(changed.wait(10000));
  const auto& mounts = watcher.Mounts();
  EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& entry) {
    return entry.mountPoint == dir.path() && entry.fsType == "tmpfs";
  }));
  changed.clear();
  ASSERT_EQ(QProcess::execute("umount", {QString::fromStdString(dir.path())}), 0);
  ASSERT_TRUE(changed.wait(10000));
}

}  // namespace
}  // namespace sorvane::gui
