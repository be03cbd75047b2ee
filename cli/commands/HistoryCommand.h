#pragma once
// history FILE.zqf...: the history view for the terminal: the decryption limit and one line
// per recorded operation (time, operation, addressee's name and e-mail address).

#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane {
class IUserInterface;
enum class HistoryOpen;
}  // namespace sorvane

namespace sorvane::cli {

class CCliContext;

class CHistoryCommand : public ICommand {
 public:
  const char* Name() const override { return "history"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

// Tells the user why a container's history could not be shown, where the view itself has not
// (no history, unreadable history). True when the outcome ends the whole run (the reader
// stopped, or the container was wiped).
bool ReportHistoryOpen(IUserInterface& ui, const std::string& container, HistoryOpen outcome);

}  // namespace sorvane::cli
