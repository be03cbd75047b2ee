#pragma once
// The common run of the commands that show what a container's history block holds (history,
// addressees): arguments, the own key pair, and for each container named the view opened and
// printed, with the reasons a view could not be shown.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane {
class IUserInterface;
struct OwnKeys;
enum class HistoryOpen;
}  // namespace sorvane

namespace sorvane::cli {

class CCliContext;

struct ContainerView {
  std::function<HistoryOpen(const std::string& container, const OwnKeys& own)> open;
  std::function<void(std::ostream& out)> print;  // what the view opened last holds
};

// Exit code: success when every container was shown.
int RunContainerView(CCliContext& context, const std::vector<std::string>& args, const char* commandName,
                     const ContainerView& view);

// Tells the user why a container's history could not be shown, where the view itself has not
// (no history, unreadable history). True when the outcome ends the whole run (the reader
// stopped, or the container was wiped).
bool ReportHistoryOpen(IUserInterface& ui, const std::string& container, HistoryOpen outcome);

}  // namespace sorvane::cli
