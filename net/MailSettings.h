#pragma once
// How mails reach the user's mail program. The settings store owns the persistent copy; this
// is the in-memory form with the built-in defaults.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

struct MailSettings {
  // The program that opens a compose window, with any leading arguments; the message's
  // options (xdg-email syntax) follow. Tests put a recorder script here. Empty: no mail
  // program is run, every mail is saved as a draft.
  std::vector<std::string> command{"xdg-email"};
  // Where a message goes as an .eml draft when no mail program takes it; empty means the
  // "drafts" folder of the application folder.
  std::filesystem::path draftFolder;
  // The maker's key-recovery mailbox (backup and repair mails).
  std::string keyRecoveryMailbox = "key-recovery@sorvane.example";

  // draftFolder, or <application folder>/drafts (the system's temporary folder when the
  // application folder is not known yet).
  std::filesystem::path EffectiveDraftFolder() const;
};

// The settings in force; safe to call from any thread.
MailSettings CurrentMailSettings();
void SetCurrentMailSettings(const MailSettings& settings);

}  // namespace sorvane
