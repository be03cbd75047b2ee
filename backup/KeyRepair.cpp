/*
 * Holds the repair window's texts and what its buttons do. Run keeps asking through AskChoice: the
 * Read-me button shows a notice and asks again, Yes goes to Accept, and any other answer ends with
 * false. Accept looks for the fragment in the application folder and hands a request mail to the
 * injected sender. Without a sender it warns and returns false.
 */
#include "backup/KeyRepair.h"

#include <system_error>
#include <utility>

#include "backup/HalfKeyPaths.h"
#include "texts/Catalogue.h"

namespace sorvane {

CKeyRepair::CKeyRepair(IUserInterface& ui, std::filesystem::path appFolder,
                       std::string recoveryMailbox, SendMail sendMail)
    : ui_(ui),
      appFolder_(std::move(appFolder)),
      recoveryMailbox_(std::move(recoveryMailbox)),
      sendMail_(std::move(sendMail)) {}

std::string CKeyRepair::Title() { return Tr(TextId::TitleKeyRepair); }
std::string CKeyRepair::Text() { return Tr(TextId::KeyRepairQuestion); }

std::vector<std::string> CKeyRepair::Buttons() {
  return {Tr(TextId::ButtonYes), Tr(TextId::ButtonNo), Tr(TextId::ButtonMailProgramDoesNotStart)};
}

std::filesystem::path CKeyRepair::FragmentPath() const { return KeyFragmentPath(appFolder_); }

void CKeyRepair::ShowReadMe() { ui_.Inform(Tr(TextId::ShowReadMe)); }

bool CKeyRepair::Accept() {
  const std::filesystem::path fragment = FragmentPath();
  std::error_code ec;
  // A failing query also gives false, so an unreadable folder is treated like a missing fragment.
  const bool present = std::filesystem::is_regular_file(fragment, ec);
  if (!present) ui_.Warn(Tr(TextId::KeyFragmentMissing));
  if (!sendMail_) {
    ui_.Warn(Tr(TextId::KeyBackupSendUnavailable));
    return false;
  }
  // An empty path is passed when the fragment is absent, so the request goes out with no
  // attachment.
  return sendMail_(KeyFragmentMail(present ? fragment : std::filesystem::path(), recoveryMailbox_));
}

bool CKeyRepair::Run() {
  for (;;) {
    // The returned index is matched against the kButton constants, which follow the order of
    // Buttons().
    switch (ui_.AskChoice(Title(), Text(), Buttons())) {
      case kButtonYes:
        return Accept();
      case kButtonMailProgramDoesNotStart:
        ShowReadMe();
        continue;
      default:
        return false;
    }
  }
}

}  // namespace sorvane
