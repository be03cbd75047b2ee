/*
 * Implements the service command. Run rejects any password given on the command line and checks
 * the operation name. It then resolves the service base URL and dispatches to one Run helper per
 * operation; each parses its own options and calls COnlineService. Passwords come only from
 * standard input, and are kept in Credentials and CStdinPasswordPrompt, whose destructors wipe
 * them with SecureWipe. If a service worker thread is still running once the operation ends, Run
 * flushes all output and ends the process with std::_Exit instead of returning.
 */
#include "cli/commands/ServiceCommand.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "core/common/SecureBuffer.h"
#include "net/PasswordPrompt.h"
#include "net/ServiceJob.h"
#include "net/ServicePage.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/OnlineService.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServiceUrlVariable = "SORVANE_SERVICE_URL";

// "--password VALUE" or "--password=VALUE" anywhere before "--".
bool PasswordOnCommandLine(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Anything after "--" is positional, so a later literal "--password" is not treated as the
    // option.
    if (arg == "--") return false;
    // compare(0, 11, ...) tests the 11-character prefix "--password=", catching the joined form
    // with any value.
    if (arg == "--password" || arg.compare(0, 11, "--password=") == 0) return true;
  }
  return false;
}

// The first line of standard input, without its line end. On a terminal the typed characters
// are not echoed.
std::optional<std::string> ReadPasswordLine(CCliContext& context) {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  bool echoOff = false;
  if (terminal) {
    context.Err() << Tr(TextId::ServiceLoginPrompt) << ' ' << Tr(TextId::ServicePasswordLabel)
                  << ": ";
    context.Err().flush();
    // If the terminal settings cannot be read, the line is read with echo still on.
    if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH also discards input already typed but not yet read before echo goes off.
      echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  // Echo is restored right after reading, before anything else can fail.
  if (echoOff) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // The Enter key was not echoed, so the newline is written here.
  if (terminal) context.Err() << '\n';
  // Drops a carriage return so that CRLF input gives the same password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // End of input and an empty line both count as no password; the buffer is wiped either way.
  if (!got || line.empty()) {
    SecureWipe(line.data(), line.size());
    return std::nullopt;
  }
  return line;
}

// The login prompt of the flows: the password read from standard input, handed out once. A
// second request (after the service refused it) finds nothing more to give.
class CStdinPasswordPrompt : public IPasswordPrompt {
 public:
  explicit CStdinPasswordPrompt(std::string password) : password_(std::move(password)) {}
  ~CStdinPasswordPrompt() override { SecureWipe(password_.data(), password_.size()); }
  // Both arguments are ignored. The first call gets the password and later calls get nothing, so a
  // refused password ends the flow instead of being retried.
  std::optional<SecureBuffer> AskPassword(const std::string&, const std::string&) override {
    if (used_) return std::nullopt;
    used_ = true;
    return SecureBuffer(reinterpret_cast<const uint8_t*>(password_.data()), password_.size());
  }

 private:
  std::string password_;
  bool used_ = false;
};

// What every password-taking operation needs: the address, the password and the settings.
struct Credentials {
  std::string mail;
  std::string password;
  // The password is wiped in place before the string frees its buffer.
  ~Credentials() { SecureWipe(password.data(), password.size()); }
};

// Reads --email and the password (--password-stdin). kExitSuccess when both are there, else
// the exit code after a message.
int TakeCredentials(CCliContext& context, const CArgumentParser& parser, const char* name,
                    Credentials& out) {
  out.mail = parser.Value("--email");
  // A missing address is reported before any password is read.
  if (out.mail.empty()) return context.UsageError(Tr(TextId::CliServiceNeedsEmail), name);
  // The flag must be present; it is the only accepted password source.
  if (!parser.Has("--password-stdin")) {
    return context.UsageError(Tr(TextId::CliServicePasswordOnlyFromStdin), name);
  }
  std::optional<std::string> password = ReadPasswordLine(context);
  if (!password) {
    context.Ui().Error(Tr(TextId::CliServiceNoPassword));
    return kExitFailure;
  }
  // The password is copied into out, and the optional's own copy is wiped.
  out.password = *password;
  SecureWipe(password->data(), password->size());
  return kExitSuccess;
}

// The own public key: --key, else the one selected in the settings.
fs::path OwnPublicKey(CCliContext& context, const CArgumentParser& parser) {
  const std::string given = parser.Value("--key");
  // --key is used as given, without being made absolute.
  if (!given.empty()) return fs::path(given);
  // Falls back to the settings, which may give an empty path. Callers report that as no own key.
  return usecases::KeyFilesFromSettings(context.ApplicationFolder()).publicKey;
}

int RegistrationExitCode(CCliContext& context, KeyRegistrationOutcome outcome,
                         int registrationCode) {
  switch (outcome) {
    case KeyRegistrationOutcome::Registered:
    case KeyRegistrationOutcome::AlreadyRegistered:
    // Declining to register is a normal end, not a failure.
    case KeyRegistrationOutcome::Declined:
      return kExitSuccess;
    case KeyRegistrationOutcome::RegistrationFailed:
      // The flow itself says nothing further here; a script still needs to hear it.
      context.Ui().Error(TrFormat(TextId::CliServiceRegistrationFailed, registrationCode));
      return kExitFailure;
    case KeyRegistrationOutcome::PromptCancelled:
      context.Ui().Error(Tr(TextId::CliServiceNoPassword));
      return kExitFailure;
    // Other outcomes fail without a further message here.
    default:
      return kExitFailure;
  }
}

int RunCheck(CCliContext& context, const std::vector<std::string>& args,
             const ServiceSettings& settings) {
  CArgumentParser parser;
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, "service");
  const usecases::ConnectionCheck check =
      usecases::COnlineService(context.Ui(), settings).CheckConnection();
  if (check.status == usecases::ConnectionCheck::Status::Failed) return kExitFailure;
  // Failed ends without a message here; only Unreachable prints the failure text.
  if (check.status == usecases::ConnectionCheck::Status::Unreachable) {
    context.Ui().Error(check.failureText);
    return kExitFailure;
  }
  context.Out() << TrFormat(TextId::CliServiceConnected, check.hostName.c_str()) << '\n';
  return kExitSuccess;
}

int RunStatusOrRegister(CCliContext& context, const std::vector<std::string>& args,
                        const ServiceSettings& settings, bool checkFirst) {
  CArgumentParser parser;
  parser.Option("--email", true).Option("--password-stdin", false).Option("--key", true);
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, "service");
  const fs::path key = OwnPublicKey(context, parser);
  if (key.empty()) {
    context.Ui().Error(Tr(TextId::CliServiceNoOwnKey));
    return kExitFailure;
  }
  Credentials credentials;
  const int taken = TakeCredentials(context, parser, "service", credentials);
  if (taken != kExitSuccess) return taken;

  // The prompt gets its own copy of the password; the flow receives both the prompt and the
  // password.
  CStdinPasswordPrompt prompt(credentials.password);
  const usecases::KeyRegistration registration =
      usecases::COnlineService(context.Ui(), settings)
          .RegisterKey(prompt, credentials.mail, credentials.password, key, checkFirst);
  return RegistrationExitCode(context, registration.outcome, registration.registrationCode);
}

int RunFetchKey(CCliContext& context, const std::vector<std::string>& args,
                const ServiceSettings& settings) {
  CArgumentParser parser;
  parser.Option("--out", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, "service");
  const std::vector<std::string>& positional = parser.Positional();
  if (positional.empty()) return context.UsageError(Tr(TextId::CliServiceNeedsAddress), "service");
  if (positional.size() > 1) {
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[1].c_str()),
                              "service");
  }
  const std::string out = parser.Value("--out");
  if (out.empty()) return context.UsageError(Tr(TextId::CliServiceNeedsOut), "service");
  const fs::path outFile(out);
  // An existing output name is refused, so nothing is overwritten.
  if (NameTaken(outFile)) {
    context.Ui().Error(TrFormat(TextId::CliServiceOutExists, out.c_str()));
    return kExitFailure;
  }

  const usecases::KeyFetch fetched =
      usecases::COnlineService(context.Ui(), settings).FetchKey(positional[0], outFile);
  // Failed ends silently here, while NotWritten is reported with the address.
  if (fetched == usecases::KeyFetch::Failed) return kExitFailure;
  if (fetched == usecases::KeyFetch::NotWritten) {
    context.Ui().Error(TrFormat(TextId::CliServiceFetchFailed, positional[0].c_str()));
    return kExitFailure;
  }
  context.Out() << TrFormat(TextId::CliServiceFetched, QuotedPath(out).c_str()) << '\n';
  return kExitSuccess;
}

int RunServerKeygen(CCliContext& context, const std::vector<std::string>& args,
                    const ServiceSettings& settings) {
  CArgumentParser parser;
  parser.Option("--email", true).Option("--password-stdin", false).Option("--dir", true);
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, "service");
  const std::string dir = parser.Value("--dir");
  if (dir.empty()) return context.UsageError(Tr(TextId::CliServiceNeedsDir), "service");
  Credentials credentials;
  const int taken = TakeCredentials(context, parser, "service", credentials);
  if (taken != kExitSuccess) return taken;

  std::error_code ec;
  // If making the folder absolute fails, the --dir text is passed as given.
  const fs::path folder = fs::absolute(fs::path(dir), ec);
  usecases::COnlineService service(context.Ui(), settings);
  const ServerKeySetup result =
      service.SetUpServerKey(credentials.mail, credentials.password, ec ? fs::path(dir) : folder);

  std::ostream& out = context.Out();
  switch (result.outcome) {
    case ServerKeySetup::Outcome::KeyPairReady:
      // Exactly one of three notes appears, by where the key came from and whether it was
      // registered; an unregistered new key gives a warning.
      if (result.fromService) {
        out << Tr(TextId::CliServiceKeyFromService) << '\n';
      } else if (result.registered) {
        out << Tr(TextId::CliServiceKeyMadeRegistered) << '\n';
      } else {
        context.Ui().Warn(Tr(TextId::CliServiceKeyMadeNotRegistered));
      }
      out << TrFormat(TextId::CliServicePublicKeyPath, QuotedPath(result.publicKeyFile).c_str())
          << '\n'
          << TrFormat(TextId::CliServicePrivateKeyPath, QuotedPath(result.privateKeyFile).c_str())
          << '\n';
      // Even a ready key pair fails the command if it cannot be made the selected one.
      return service.SelectServerKeyPair(context.ApplicationFolder(), result) ? kExitSuccess
                                                                              : kExitFailure;
    case ServerKeySetup::Outcome::EndProgram:
      // The user declined to replace the registered key: nothing was made, nothing failed.
      if (result.declined) {
        out << Tr(TextId::CliServiceNothingMade) << '\n';
        return kExitSuccess;
      }
      return kExitFailure;
    default:
      return kExitFailure;
  }
}

int RunPage(CCliContext& context, const std::vector<std::string>& args,
            const ServiceSettings& settings) {
  CArgumentParser parser;
  parser.Option("--key", true)
      .Option("--email", true)
      .Option("--name", true)
      .Option("--open", false);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, "service");
  const std::vector<std::string>& positional = parser.Positional();
  // Exactly one positional, "d" or "m", is accepted. "m" picks the own page and "d" the
  // registration page.
  if (positional.size() != 1 || (positional[0] != "d" && positional[0] != "m")) {
    return context.UsageError(
        TrFormat(TextId::CliServiceBadPage, positional.empty() ? "" : positional[0].c_str()),
        "service");
  }
  const fs::path key = OwnPublicKey(context, parser);
  if (key.empty()) {
    context.Ui().Error(Tr(TextId::CliServiceNoOwnKey));
    return kExitFailure;
  }
  const int page = positional[0] == "m" ? kServicePageMine : kServicePageRegister;
  const std::string url = usecases::COnlineService(context.Ui(), settings)
                              .PageUrl(page, key, parser.Value("--email"), parser.Value("--name"));
  // The URL is printed before any attempt to open it, so it is shown even when opening fails.
  context.Out() << url << '\n';
  if (parser.Has("--open") && !usecases::COnlineService::OpenPage(url)) {
    context.Ui().Error(Tr(TextId::CliServiceOpenFailed));
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

bool ResolveServiceSettings(CCliContext& context, ServiceSettings& settings) {
  // The command-line option takes precedence over the environment variable, which takes precedence
  // over the current settings.
  settings = CurrentServiceSettings();
  std::string url = context.ServiceUrlOption();
  if (url.empty()) {
    const char* fromEnvironment = std::getenv(kServiceUrlVariable);
    if (fromEnvironment != nullptr) url = fromEnvironment;
  }
  if (!url.empty()) {
    // An invalid URL stops the command. Only a valid one replaces the current settings, which
    // later calls then use.
    if (!settings.SetBaseUrl(url)) {
      context.UsageError(TrFormat(TextId::CliServiceBadUrl, url.c_str()));
      return false;
    }
    SetCurrentServiceSettings(settings);
  }
  return true;
}

std::string CServiceCommand::Summary() const { return Tr(TextId::CliServiceSummary); }

std::string CServiceCommand::Usage() const { return Tr(TextId::CliServiceUsage); }

int CServiceCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return context.UsageError(Tr(TextId::CliServiceMissingOperation), Name());
  // Checked before the operation name, so every operation refuses a password on the command line.
  if (PasswordOnCommandLine(args)) {
    return context.UsageError(Tr(TextId::CliServicePasswordOnlyFromStdin), Name());
  }
  const std::string& operation = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const bool known = operation == "check" || operation == "status" || operation == "register" ||
                     operation == "fetch-key" || operation == "server-keygen" ||
                     operation == "page";
  if (!known) {
    return context.UsageError(TrFormat(TextId::CliServiceUnknownOperation, operation.c_str()),
                              Name());
  }
  ServiceSettings settings;
  // A bad service URL ends with the usage exit code.
  if (!ResolveServiceSettings(context, settings)) return kExitUsage;

  int code = kExitSuccess;
  if (operation == "check") {
    code = RunCheck(context, rest, settings);
  } else if (operation == "status") {
    code = RunStatusOrRegister(context, rest, settings, true);
  } else if (operation == "register") {
    code = RunStatusOrRegister(context, rest, settings, false);
  } else if (operation == "fetch-key") {
    code = RunFetchKey(context, rest, settings);
  } else if (operation == "server-keygen") {
    code = RunServerKeygen(context, rest, settings);
  } else {
    code = RunPage(context, rest, settings);
  }
  // A request abandoned by the watchdog may still be running on its worker thread. The
  // program ends here without the exit-time clean-up of the libraries that thread is using.
  if (CServiceJob::RunningWorkers() > 0) {
    // An unanswered question turns the result into the usage exit code.
    if (context.Ui().QuestionUnanswered()) code = kExitUsage;
    context.Out().flush();
    context.Err().flush();
    // std::_Exit skips the normal stream flushing at exit, so the C++ streams and every C stream
    // are flushed here first.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace sorvane::cli
