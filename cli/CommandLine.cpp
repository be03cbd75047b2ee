#include "cli/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <sstream>

#include "cli/CommandRegistry.h"
#include "cli/InterruptCleanup.h"
#include "cli/LanguageOption.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {
namespace {

// "--help" or "-h" among a command's options (not after "--").
bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

std::string GeneralHelp() {
  std::ostringstream text;
  text << Tr(TextId::CliHelpUsage) << "\n\n"
       << Tr(TextId::CliHelpGlobalOptions) << "\n\n"
       << Tr(TextId::CliHelpCommands) << '\n';
  size_t width = 0;
  for (const auto& command : AllCommands())
    width = std::max(width, std::string(command->Name()).size());
  for (const auto& command : AllCommands()) {
    const std::string name = command->Name();
    text << "  " << name << std::string(width - name.size() + 3, ' ') << command->Summary() << '\n';
  }
  text << '\n' << Tr(TextId::CliHelpFooter) << '\n';
  return text.str();
}

int RunCommandLine(CCliContext& context, const std::vector<std::string>& line) {
  // The language comes first, so that every message about the line is in it.
  std::vector<std::string> args = line;
  const LanguageOption language = TakeLanguageOption(args);
  const std::optional<Language> chosen =
      language.given ? LanguageNamed(language.value) : std::nullopt;
  if (chosen || language.lastValid) {
    TheCatalogue().SetLanguage(chosen ? *chosen : *language.lastValid);
  } else {
    // The folder whose saved language applies is named by the global options; they are read
    // quietly here, and again (reporting) once the language is set.
    context.ParseGlobalOptions(args, false);
    ApplySavedLanguage(context.HomeOption());
  }
  if (language.given && language.missingValue) {
    return context.UsageError(TrFormat(TextId::CliOptionNeedsValue, "--lang"));
  }
  if (language.given && !chosen) {
    return context.UsageError(TrFormat(TextId::CliBadLanguage, language.value.c_str()));
  }

  const int first = context.ParseGlobalOptions(args);
  if (first < 0) return kExitUsage;
  if (context.HelpRequested()) {
    context.Out() << GeneralHelp();
    context.Out().flush();
    return kExitSuccess;
  }
  if (static_cast<size_t>(first) >= args.size()) {
    return context.UsageError(Tr(TextId::CliNoCommand));
  }
  const std::string& name = args[static_cast<size_t>(first)];
  ICommand* command = FindCommand(name);
  if (command == nullptr) {
    return context.UsageError(TrFormat(TextId::CliUnknownCommand, name.c_str()));
  }
  const std::vector<std::string> rest(args.begin() + first + 1, args.end());
  if (AsksForHelp(rest)) {
    context.Out() << command->Usage() << '\n';
    context.Out().flush();
    return kExitSuccess;
  }
  const int code = command->Run(context, rest);
  errno = 0;
  context.Out().flush();
  // Result lines that did not reach their reader (a pipe closed early) fail the run.
  if (!context.Out()) {
    return context.OutputFailed(BrokenPipeSeen() ? EPIPE : errno != 0 ? errno : EIO);
  }
  // A question that no one could answer makes the run a usage error: --yes or --no was needed.
  if (context.Ui().QuestionUnanswered()) return kExitUsage;
  return code;
}

}  // namespace sorvane::cli
