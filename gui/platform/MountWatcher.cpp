/*
 * Watches the mount table for changes and reports new removable media. The constructor keeps one
 * descriptor open only for the notifier and takes a first reading, while every reading goes
 * through ReadTable on a fresh descriptor. Rescan runs on each wake of the notifier or on a direct
 * call: it compares a new reading with the stored list, collects entries absent from the old list
 * that IsRemovableMedium accepts, and stores the new list before emitting MediumMounted for each
 * of them and then MountsChanged.
 */
#include "gui/platform/MountWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "gui/common/UiText.h"

namespace sorvane::gui {

CMountWatcher::CMountWatcher(QObject* parent)
    : CMountWatcher("/proc/self/mountinfo", "/sys", parent) {}

CMountWatcher::CMountWatcher(std::filesystem::path mountInfo, std::filesystem::path sysRoot,
                             QObject* parent)
    : QObject(parent), mountInfo_(std::move(mountInfo)), sysRoot_(std::move(sysRoot)) {
  // The descriptor stays open for the object's lifetime only so that the notifier has something to
  // wait on; it is never read.
  fd_ = open(mountInfo_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0) {
    // A change of the table shows as an exceptional condition (POLLPRI) on the open file.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CMountWatcher::Rescan);
  }
  // mounts_ is still empty here, so a table that cannot be opened leaves the list empty.
  mounts_ = ReadTable();
}

CMountWatcher::~CMountWatcher() {
  // The notifier goes first so that it never watches a descriptor that has already been closed.
  delete notifier_;
  if (fd_ >= 0) close(fd_);
}

bool CMountWatcher::IsWatching() const { return notifier_ != nullptr && notifier_->isEnabled(); }

std::vector<MountEntry> CMountWatcher::ReadTable() const {
  // The table is generated on reading and has no size; read until the end.
  const int fd = open(mountInfo_.c_str(), O_RDONLY | O_CLOEXEC);
  // When the table cannot be opened, the last reading comes back unchanged, so Rescan sees no
  // change and emits nothing.
  if (fd < 0) return mounts_;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; any other error ends the loop like end of file,
    // and what was read so far is parsed.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return ParseMountInfo(text);
}

void CMountWatcher::Rescan() {
  std::vector<MountEntry> current = ReadTable();
  // An unchanged table emits neither signal.
  if (current == mounts_) return;
  std::vector<QString> mounted;
  for (const MountEntry& entry : current) {
    // An entry counts as new when it equals none of the previous reading's entries.
    const bool isNew = std::find(mounts_.begin(), mounts_.end(), entry) == mounts_.end();
    if (isNew && IsRemovableMedium(entry, sysRoot_)) {
      mounted.push_back(PathText(entry.mountPoint));
    }
  }
  // The list is replaced before any signal, so slots that read Mounts() see the new table.
  mounts_ = std::move(current);
  for (const QString& mountPoint : mounted) Q_EMIT MediumMounted(mountPoint);
  Q_EMIT MountsChanged();
}

}  // namespace sorvane::gui
