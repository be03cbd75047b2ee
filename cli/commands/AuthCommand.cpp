/*
 * Parses the auth command line, opens the selected key store and runs CKeyAuthenticator on a
 * public key file, then prints the quoted path of the auth key it made. An --expiry value is
 * parsed and checked against the clock before the key store is opened, so a bad value ends as a
 * usage error without touching it. The parsed choice then answers the expiry dialog.
 */
#include "cli/commands/AuthCommand.h"

#include <cctype>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "core/keystore/KeyAuthenticator.h"
#include "platform/Clock.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// False for an empty text, so an empty field never counts as a number.
bool AllDigits(const std::string& text) {
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

}  // namespace

std::string CAuthCommand::Summary() const { return Tr(TextId::CliAuthSummary); }

std::string CAuthCommand::Usage() const { return Tr(TextId::CliAuthUsage); }

std::optional<ExpiryChoice> CAuthCommand::ParseExpiry(const std::string& text) {
  if (text == "none") return ExpiryChoice::NoExpiry();
  if (text == "1m") return ExpiryChoice::FromPreset(ExpiryPreset::OneMonth);
  if (text == "1y") return ExpiryChoice::FromPreset(ExpiryPreset::OneYear);
  if (text == "eoy") return ExpiryChoice::FromPreset(ExpiryPreset::EndOfYear);
  if (text == "efy") return ExpiryChoice::FromPreset(ExpiryPreset::EndOfFiscalYear);
  // Any other value must be YYYY-MM-DD: ten characters with dashes at positions 4 and 7 and digits
  // in the three fields. Years before 1601 are refused, as are months or days out of range.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string year = text.substr(0, 4);
  const std::string month = text.substr(5, 2);
  const std::string day = text.substr(8, 2);
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return std::nullopt;
  const int y = std::stoi(year);
  const int m = std::stoi(month);
  const int d = std::stoi(day);
  if (y < 1601 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // A date the calendar does not have (30 February) is a typing error, not a wish to roll
  // over into the next month.
  const SYSTEMTIME end = EndOfDay(y, m, d);
  if (end.wYear != y || end.wMonth != m || end.wDay != d) return std::nullopt;
  return ExpiryChoice::FromDate(y, m, d);
}

int CAuthCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--expiry", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& positional = parser.Positional();
  if (positional.empty()) return context.UsageError(Tr(TextId::CliAuthMissingKey), Name());
  if (positional.size() > 1) {
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[1].c_str()),
                              Name());
  }
  std::optional<ExpiryChoice> expiry;
  if (parser.Has("--expiry")) {
    const std::string value = parser.Value("--expiry");
    expiry = ParseExpiry(value);
    if (!expiry)
      return context.UsageError(TrFormat(TextId::CliAuthBadExpiry, value.c_str()), Name());
    // A choice whose end lies before now is refused here rather than during authentication.
    if (!ExpiryOfChoice(*expiry, CurrentClock().Now())) {
      return context.UsageError(Tr(TextId::AuthLimitInPast), Name());
    }
  }

  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;

  std::error_code ec;
  // The key path is made absolute and normalised; when absolute fails, the path as typed is used.
  fs::path publicKey = fs::absolute(fs::path(positional[0]), ec);
  if (ec) publicKey = fs::path(positional[0]);
  publicKey = publicKey.lexically_normal();
  // A missing path, a folder or a failed check all give the same file-not-found error.
  if (!fs::is_regular_file(publicKey, ec)) {
    context.Ui().Error(Tr(TextId::AuthPublicKeyFileNotFound));
    return kExitFailure;
  }

  CKeyAuthenticator authenticator(session.Keys(), context.Ui());
  // The option answers the expiry dialog once; should it be refused, the run ends.
  bool answered = false;
  if (expiry) {
    authenticator.SetExpiryChooser([&]() -> std::optional<ExpiryChoice> {
      if (answered) return std::nullopt;
      answered = true;
      return expiry;
    });
  }
  // The completion dialog's part on a terminal is the path printed below; mail comes later.
  authenticator.SetCompletionDialog(
      [](const AuthCompletionInfo&) { return AuthCompletionAnswer(); });

  const fs::path made = authenticator.Authenticate(publicKey, false);
  // An empty path means the authentication did not make a key.
  if (made.empty()) return kExitFailure;
  context.Out() << QuotedPath(made) << '\n';
  return kExitSuccess;
}

}  // namespace sorvane::cli
