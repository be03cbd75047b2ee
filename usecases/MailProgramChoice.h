#pragma once
// The mail program the user chose in the options ("MailCommand", "MailDraftOnly" of the
// settings) turned into the mail settings every mail goes through: the desktop's mail program
// (xdg-email), a command of the user's, or no program at all (every mail is saved as an .eml
// draft).

#include <string>
#include <vector>

#include "net/MailSettings.h"
#include "settings/Settings.h"

namespace sorvane::usecases {

// The words of a command line, split at white space (the form the mail command is kept in).
std::vector<std::string> CommandWords(const std::string& commandLine);

// base with its command replaced by the user's choice; the other mail settings stay.
MailSettings MailSettingsFromChoice(const Settings& settings, MailSettings base);

// Puts the user's choice in force for the mails that follow.
void ApplyMailProgramChoice(const Settings& settings);

}  // namespace sorvane::usecases
