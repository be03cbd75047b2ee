/*
 * Turns the settings' mail choice into the mail command: a draft-only choice clears the command,
 * and a blank user command falls back to the default MailSettings command.
 */
#include "usecases/MailProgramChoice.h"

#include <sstream>

namespace sorvane::usecases {

std::vector<std::string> CommandWords(const std::string& commandLine) {
  std::vector<std::string> words;
  std::istringstream in(commandLine);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

MailSettings MailSettingsFromChoice(const Settings& settings, MailSettings base) {
  // Only the value 1 means draft-only. A mail command of "  " splits into no words, so the default
  // command is used.
  if (settings.mailDraftOnly == 1) {
    base.command.clear();
    return base;
  }
  std::vector<std::string> words = CommandWords(settings.mailCommand);
  base.command = words.empty() ? MailSettings().command : std::move(words);
  return base;
}

void ApplyMailProgramChoice(const Settings& settings) {
  SetCurrentMailSettings(MailSettingsFromChoice(settings, CurrentMailSettings()));
}

}  // namespace sorvane::usecases
