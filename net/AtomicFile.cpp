/*
 * Writes a file through a uniquely named temporary in the target's own folder. The temporary is
 * synced, given owner-only permissions and then renamed over the target; on any failure it is
 * removed.
 */
#include "net/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace sorvane {
namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, const uint8_t* data, size_t size,
                         bool readOnly) {
  // A path with no file name, such as one ending in a separator, cannot be written.
  if (target.empty() || target.filename().empty()) return false;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // For target "keys/a.key" the pattern is "keys/.a.key.tmp-XXXXXX". mkstemp replaces the six X's
  // and creates the file in the same folder, so the rename stays within one file system.
  std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const std::string temp(name.data());

  // Synced before the rename, so the contents are on disk before the name points to them.
  bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  // Key material stays private to the owner.
  const mode_t mode = readOnly ? S_IRUSR : (S_IRUSR | S_IWUSR);
  ok = ok && ::fchmod(fd, mode) == 0;
  // close runs even after an earlier failure, so the descriptor is always released.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace sorvane
