/*
 * Parses mountinfo text into MountEntry records and decides whether a mount is removable.
 * ParseMountInfo splits each line into space-separated fields, finds the "-" separator after the
 * optional fields, converts the numeric fields with ParseNumber and unescapes the path fields.
 * IsRemovableMedium first accepts the desktop's mount folders by prefix, then maps a /dev source
 * to its whole disk under the given sysfs root and reads that disk's removable flag.
 */
#include "gui/platform/MountTable.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace sorvane::gui {
namespace {

namespace fs = std::filesystem;

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    const size_t end = std::min(line.find(' ', start), line.size());
    // Runs of spaces yield no empty fields.
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool ParseNumber(std::string_view text, unsigned& value) {
  // Nine digits at most keep the value below 10^9, so it cannot overflow unsigned; a sign, a space
  // or an empty text fails.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The folder of the whole disk in <sysRoot>/block for a device name: the disk itself
// ("sdb"), or the disk that holds the partition ("sdb1" lies in block/sdb/sdb1).
fs::path DiskFolder(const fs::path& sysRoot, const std::string& device) {
  std::error_code ec;
  const fs::path block = sysRoot / "block";
  // A whole disk has its own folder; otherwise every disk is searched for a partition subfolder of
  // that name. Errors are held in ec, and the lookup then finds nothing.
  if (fs::is_directory(block / device, ec)) return block / device;
  for (const auto& disk : fs::directory_iterator(block, ec)) {
    if (fs::is_directory(disk.path() / device, ec)) return disk.path();
  }
  return {};
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash; a backslash nearer the end is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      // A first digit above 3 would pass 255 (\400 is 256), so such an escape stays literal; \040
      // gives 32, a space.
      bool octal = digits[0] <= '3';
      for (char c : digits) octal = octal && c >= '0' && c <= '7';
      if (octal) {
        out +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::vector<std::string_view> fields = Fields(text.substr(start, end - start));
    start = end + 1;
    // id, parent, major:minor, root, mount point, options, optional fields..., "-", type,
    // source, super options.
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // At least the type must follow the separator; as the search starts at index 6, a line of
    // fewer than eight fields is skipped.
    if (separator + 1 >= fields.size()) continue;
    MountEntry entry;
    unsigned parent = 0;
    const std::string_view device = fields[2];
    const size_t colon = device.find(':');
    if (!ParseNumber(fields[0], entry.mountId) || !ParseNumber(fields[1], parent) ||
        colon == std::string_view::npos || !ParseNumber(device.substr(0, colon), entry.major) ||
        !ParseNumber(device.substr(colon + 1), entry.minor)) {
      continue;
    }
    entry.mountPoint = UnescapeMountField(fields[4]);
    entry.fsType = UnescapeMountField(fields[separator + 1]);
    // The source field may be absent; it then stays empty.
    entry.source = separator + 2 < fields.size() ? UnescapeMountField(fields[separator + 2]) : "";
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool IsRemovableMedium(const MountEntry& entry, const fs::path& sysRoot) {
  if (StartsWith(entry.mountPoint, "/media/") || StartsWith(entry.mountPoint, "/run/media/")) {
    return true;
  }
  if (!StartsWith(entry.source, "/dev/")) return false;
  const std::string device = fs::path(entry.source).filename().string();
  // A source such as "/dev/" or "/dev/.." names no device and is rejected before the sysfs lookup.
  if (device.empty() || device == "." || device == "..") return false;
  const fs::path disk = DiskFolder(sysRoot, device);
  if (disk.empty()) return false;
  std::ifstream removable(disk / "removable");
  char flag = '0';
  // Only a first byte of 1 counts; a missing or unreadable file makes get fail and the result
  // false.
  return removable.get(flag) && flag == '1';
}

}  // namespace sorvane::gui
