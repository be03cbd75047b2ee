#pragma once
// Opening what a container's history block holds (the history view, the addressee view) with
// the selected key pair, for each container the user names. Why a view cannot be shown is
// reported through the user interface where the view itself has not said it.

#include <filesystem>
#include <functional>
#include <string>

#include "core/container/HistoryView.h"
#include "core/container/OwnKeys.h"

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

class CKeyStoreSession;

class CContainerViews {
 public:
  // One view's open call; the caller then shows what the view holds.
  using OpenView =
      std::function<HistoryOpen(const std::filesystem::path& container, const OwnKeys& own)>;

  enum class Shown {
    Opened,    // the view holds the container's data
    NotAFile,  // the path names no regular file (nothing reported)
    NotShown,  // the reason was reported
    RunEnded,  // the reader stopped, or the container was wiped: no further container
  };

  CContainerViews(IUserInterface& ui, CKeyStoreSession& session) : ui_(ui), session_(session) {}

  // Loads the selected key pair and reads its files. False when it cannot be used; a missing
  // or damaged pair was reported, unreadable files were not (OwnKeysUnreadable() tells).
  bool LoadOwnKeys();
  bool OwnKeysUnreadable() const { return ownKeysUnreadable_; }

  Shown Open(const std::string& container, const OpenView& open);

 private:
  IUserInterface& ui_;
  CKeyStoreSession& session_;
  OwnKeys own_;
  bool ownKeysUnreadable_ = false;
};

}  // namespace sorvane::usecases
