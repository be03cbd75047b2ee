#pragma once
// CKeyRepair: the repair window. It asks whether to request a key repair and, on ButtonYes,
// composes a mail to the maker's key-recovery mailbox with the key-fragment file
// "keyFragment.vbky" of the application folder attached. Its third button ("if the mail
// program does not start") points the user to the Read me.
//
// The window itself belongs to the front end; this class holds its texts and what its
// buttons do, and Run() drives it through IUserInterface::AskChoice for front ends without a
// window of their own.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup/BackupMail.h"
#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyRepair {
 public:
  using SendMail = std::function<bool(const BackupMail& mail)>;

  // The buttons, in the order Buttons() lists them.
  static constexpr int kButtonYes = 0;
  static constexpr int kButtonNo = 1;
  static constexpr int kButtonMailProgramDoesNotStart = 2;

  CKeyRepair(IUserInterface& ui, std::filesystem::path appFolder, std::string recoveryMailbox,
             SendMail sendMail);

  static std::string Title();
  static std::string Text();
  static std::vector<std::string> Buttons();

  // The third button: tells the user the Read me is being shown (the front end opens it).
  void ShowReadMe();
  // ButtonYes: composes the mail; the window closes afterwards. The fragment is attached when it
  // exists; when it does not, the user is told and the request goes without it. True when the
  // mail was handed over.
  bool Accept();

  // Asks with the three buttons until ButtonYes or ButtonNo (or dismissal); the third button shows
  // the Read me notice and asks again. True when the request mail was handed over.
  bool Run();

  std::filesystem::path FragmentPath() const;

 private:
  IUserInterface& ui_;
  std::filesystem::path appFolder_;
  std::string recoveryMailbox_;
  SendMail sendMail_;
};

}  // namespace sorvane
