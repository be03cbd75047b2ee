#include "usecases/ContainerViews.h"

#include <system_error>

#include "core/common/UserInterface.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

namespace {

// Tells the user why a container's history could not be shown, where the view itself has not
// (no history, unreadable history). True when the outcome ends the whole run (the reader
// stopped, or the container was wiped).
bool ReportHistoryOpen(IUserInterface& ui, const std::string& container, HistoryOpen outcome) {
  switch (outcome) {
    case HistoryOpen::Loaded:
    case HistoryOpen::Skipped:
      return false;
    case HistoryOpen::NoHistory:
      ui.Warn(TrFormat(TextId::ViewNoHistory, container.c_str()));
      return false;
    case HistoryOpen::Unreadable:
      ui.Error(TrFormat(TextId::ViewHistoryUnreadable, container.c_str()));
      return false;
    case HistoryOpen::Stopped:
    case HistoryOpen::Expired:
      return true;
  }
  return false;
}

}  // namespace

bool CContainerViews::LoadOwnKeys() {
  ownKeysUnreadable_ = false;
  if (session_.LoadKeyPair() != SessionStatus::Open) return false;
  if (session_.ReadOwnKeys(own_)) return true;
  ownKeysUnreadable_ = true;
  return false;
}

CContainerViews::Shown CContainerViews::Open(const std::string& container, const OpenView& open) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(container), ec)) return Shown::NotAFile;
  const HistoryOpen outcome = open(container, own_);
  if (outcome == HistoryOpen::Loaded) return Shown::Opened;
  return ReportHistoryOpen(ui_, container, outcome) ? Shown::RunEnded : Shown::NotShown;
}

}  // namespace sorvane::usecases
