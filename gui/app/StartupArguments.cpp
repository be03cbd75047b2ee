/*
 * Turns the program's arguments into a start kind, a switch text and a list of paths. The
 * constructor first takes out a leading service-URL option and then looks only at the first
 * remaining argument. "/Install", "/Uninstall" or a switch from the table decides the kind, and
 * the arguments after it become paths. Otherwise a single argument is a direct path, and anything
 * else is a normal start that carries every argument as a path. The two queries read the stored
 * argument count, kind and command.
 */
#include "gui/app/StartupArguments.h"

#include <utility>

namespace sorvane::gui {
namespace {

struct SwitchName {
  const char* text;
  CStartupArguments::Command command;
};

constexpr SwitchName kSwitches[] = {
    {"-E", CStartupArguments::Command::Encrypt},   {"-D", CStartupArguments::Command::Decrypt},
    {"-T", CStartupArguments::Command::Transfer},  {"-H", CStartupArguments::Command::History},
    {"-R", CStartupArguments::Command::KeyRepair}, {"-K", CStartupArguments::Command::Wipe},
};

constexpr const char* kServiceUrlOption = "--service-url";

// Takes a leading "--service-url URL" or "--service-url=URL" out of arguments.
std::string TakeServiceUrl(std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::string();
  const std::string option = kServiceUrlOption;
  const std::string& first = arguments.front();
  // A "--service-url" with no value after it is not taken: it stays in the arguments and is then
  // read as an ordinary argument.
  if (first == option && arguments.size() >= 2) {
    std::string url = arguments[1];
    arguments.erase(arguments.begin(), arguments.begin() + 2);
    return url;
  }
  // Comparing option.size()+1 characters requires the '=', so "--service-urlx" does not match;
  // "--service-url=" with nothing after it gives an empty URL.
  if (first.compare(0, option.size() + 1, option + "=") == 0) {
    std::string url = first.substr(option.size() + 1);
    arguments.erase(arguments.begin());
    return url;
  }
  return std::string();
}

}  // namespace

CStartupArguments::CStartupArguments(std::vector<std::string> arguments)
    : serviceUrl_(TakeServiceUrl(arguments)) {
  // Counted after the option is removed, so "--service-url U file" counts as one argument.
  argumentCount_ = arguments.size();
  if (arguments.empty()) return;
  const std::string& first = arguments.front();
  bool firstDecides = true;
  if (first == "/Install") {
    kind_ = Kind::Install;
  } else if (first == "/Uninstall") {
    kind_ = Kind::Uninstall;
  } else {
    firstDecides = false;
    for (const SwitchName& name : kSwitches) {
      if (first == name.text) {
        kind_ = Kind::Switch;
        command_ = name.command;
        firstDecides = true;
        break;
      }
    }
  }
  if (firstDecides) {
    switchText_ = first;
    for (std::size_t i = 1; i < arguments.size(); ++i) paths_.emplace_back(std::move(arguments[i]));
    return;
  }
  // For example "a.txt" alone gives DirectPath with one path, "a b" gives None with both paths,
  // and "-X a" also gives None; switchText_ stays empty in each case.
  kind_ = arguments.size() == 1 ? Kind::DirectPath : Kind::None;
  for (std::string& argument : arguments) paths_.emplace_back(std::move(argument));
}

CStartupArguments CStartupArguments::FromArgv(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return CStartupArguments(std::move(arguments));
}

bool CStartupArguments::RunsAsSecondInstance() const {
  // A single argument of any kind, "-R" or "/Uninstall" included, makes this a second instance.
  if (argumentCount_ == 1) return true;
  return kind_ == Kind::Switch && command_ != Command::KeyRepair;
}

bool CStartupArguments::ReadsClipboard() const {
  // For example "-E" alone reads the clipboard, while "-E a" takes a as its path.
  return kind_ == Kind::Switch && command_ != Command::KeyRepair && paths_.empty();
}

}  // namespace sorvane::gui
