#pragma once
// CMountWatcher: tells when file systems are mounted or unmounted. The kernel wakes a poll on
// /proc/self/mountinfo (POLLPRI, POLLERR) at every change of the mount table, so a socket
// notifier waits on it without any timer; on each wake the table is read again and compared
// with the last one. MediumMounted names each newly mounted removable medium (a USB memory,
// a card); MountsChanged follows every change, so that the owner can look whether the key
// medium (the key-pair folder) appeared or went away.

#include <QObject>
#include <QString>
#include <filesystem>
#include <vector>

#include "gui/platform/MountTable.h"

class QSocketNotifier;

namespace sorvane::gui {

class CMountWatcher : public QObject {
  Q_OBJECT

 public:
  // Watches the process's own mount table.
  explicit CMountWatcher(QObject* parent = nullptr);
  // Watches the given table, judging removable devices under sysRoot (tests give their own).
  CMountWatcher(std::filesystem::path mountInfo, std::filesystem::path sysRoot,
                QObject* parent = nullptr);
  ~CMountWatcher() override;
  CMountWatcher(const CMountWatcher&) = delete;
  CMountWatcher& operator=(const CMountWatcher&) = delete;

  // The kernel's change notice is being waited for (false when the table could not be opened;
  // Rescan still works).
  bool IsWatching() const;
  // The mounts as last read.
  const std::vector<MountEntry>& Mounts() const { return mounts_; }
  // Reads the table again now and signals what changed since the last reading.
  void Rescan();

 Q_SIGNALS:
  void MediumMounted(const QString& mountPoint);
  void MountsChanged();

 private:
  std::vector<MountEntry> ReadTable() const;

  std::filesystem::path mountInfo_;
  std::filesystem::path sysRoot_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<MountEntry> mounts_;
};

}  // namespace sorvane::gui
