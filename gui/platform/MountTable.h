#pragma once
// The kernel's mount table (/proc/self/mountinfo) read into entries, and the question whether a
// mount is a removable medium. Pure functions over text and a sysfs folder, so that tests feed
// their own table and devices.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::gui {

struct MountEntry {
  unsigned mountId = 0;
  unsigned major = 0;
  unsigned minor = 0;
  std::string mountPoint;  // with the kernel's octal escapes (\040 for a space) undone
  std::string fsType;
  std::string source;  // "/dev/sdb1", "tmpfs", ...

  bool operator==(const MountEntry& other) const {
    return mountId == other.mountId && major == other.major && minor == other.minor &&
           mountPoint == other.mountPoint && fsType == other.fsType && source == other.source;
  }
};

// Entries of a mountinfo text:
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
// Lines that do not have that shape are skipped; any input is safe.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// A field of the table with its octal escapes ("\040" space, "\011" tab, "\012" line break,
// "\134" backslash) undone; an escape that is not three octal digits stays as written.
std::string UnescapeMountField(std::string_view field);

// The mount is a removable medium: its block device (or the disk it is a partition of) says
// removable in <sysRoot>/block/<disk>/removable, or it is mounted under /media/ or /run/media/,
// where the desktop mounts USB memories and cards.
bool IsRemovableMedium(const MountEntry& entry, const std::filesystem::path& sysRoot);

}  // namespace sorvane::gui
