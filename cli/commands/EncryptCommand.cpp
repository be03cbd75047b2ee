#include "cli/commands/EncryptCommand.h"

#include <cctype>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/MailCommand.h"
#include "core/container/EncryptionJob.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"
#include "usecases/EncryptFiles.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/Recipients.h"

namespace sorvane::cli {

namespace fs = std::filesystem;

bool TakeOutFolder(CCliContext& context, const CArgumentParser& parser, fs::path& folder) {
  folder.clear();
  if (!parser.Has("--out")) return true;
  folder = parser.Value("--out");
  if (!folder.empty() && IsFolder(folder)) return true;
  context.Ui().Error(TrFormat(TextId::FolderNotFound, folder.string().c_str()));
  return false;
}

bool CollectInputs(CCliContext& context, const std::vector<std::string>& paths,
                   usecases::InputFiles& out) {
  out = usecases::CollectInputFiles(context.Ui(), paths);
  switch (out.status) {
    case usecases::InputFiles::Status::Collected:
      return true;
    case usecases::InputFiles::Status::FolderUnreadable:
      for (const fs::path& folder : out.unreadableFolders) {
        context.Ui().Error(TrFormat(TextId::CliFolderUnreadable, folder.string().c_str()));
      }
      return false;
    case usecases::InputFiles::Status::NotFound:
      context.Ui().Error(TrFormat(TextId::CliInputNotFound, out.missing.c_str()));
      return false;
  }
  return false;
}

std::optional<uint32_t> CEncryptCommand::ParseLimit(const std::string& text) {
  if (text.size() < 2 || text.size() > 3) return std::nullopt;
  int count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    count = count * 10 + (text[i] - '0');
  }
  LimitUnit unit;
  switch (text.back()) {
    case 's':
      unit = LimitUnit::Seconds;
      break;
    case 'm':
      unit = LimitUnit::Minutes;
      break;
    case 'h':
      unit = LimitUnit::Hours;
      break;
    case 'd':
      unit = LimitUnit::Days;
      break;
    case 'w':
      unit = LimitUnit::Weeks;
      break;
    case 'y':
      unit = LimitUnit::Years;
      break;
    default:
      return std::nullopt;
  }
  const uint32_t seconds = RelativeLimitSeconds(count, unit);
  if (seconds == 0) return std::nullopt;
  return seconds;
}

std::string CEncryptCommand::Summary() const { return Tr(TextId::CliEncryptSummary); }

std::string CEncryptCommand::Usage() const { return Tr(TextId::CliEncryptUsage); }

int CEncryptCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--to", true)
      .Option("--self", false)
      .Option("--limit", true)
      .Option("--from-first-decryption", false)
      .Option("--history", false)
      .Option("--out", true)
      .Option("--delete", false)
      .Option("--mail", false);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliEncryptNoInput), Name());

  uint32_t limit = 0;
  if (parser.Has("--limit")) {
    const std::optional<uint32_t> parsed = ParseLimit(parser.Value("--limit"));
    if (!parsed)
      return context.UsageError(
          TrFormat(TextId::CliEncryptBadLimit, parser.Value("--limit").c_str()), Name());
    limit = *parsed;
  }
  if (parser.Has("--from-first-decryption") && limit == 0) {
    return context.UsageError(Tr(TextId::CliEncryptFirstNeedsLimit), Name());
  }
  const std::vector<std::string> to = parser.Values("--to");
  const bool self = parser.Has("--self");
  if (to.empty() && !self) return context.UsageError(Tr(TextId::CliEncryptNoRecipient), Name());

  // The mail program of this run ($SORVANE_MAIL_COMMAND or the settings).
  if (parser.Has("--mail") && !ApplyMailCommand(context, std::string())) return kExitUsage;

  CTerminalUserInterface& ui = context.Ui();
  fs::path outFolder;
  if (!TakeOutFolder(context, parser, outFolder)) return kExitFailure;

  usecases::CKeyStoreSession session(ui, context.ApplicationFolder());
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;

  // Recipients, in the order given; the self auth key last.
  usecases::EncryptOrder order;
  const usecases::CRecipientDirectory directory(session.Keys());
  for (const std::string& value : to) {
    const usecases::RecipientLookup lookup = directory.Resolve(value);
    if (lookup.status == usecases::RecipientLookup::Status::Unknown) {
      ui.Error(TrFormat(TextId::CliEncryptUnknownRecipient, value.c_str()));
      return kExitFailure;
    }
    if (lookup.status == usecases::RecipientLookup::Status::Ambiguous) {
      ui.Error(TrFormat(TextId::CliEncryptAmbiguousRecipient, value.c_str()));
      for (const fs::path& file : lookup.candidates) context.Err() << "  " << file.string() << '\n';
      return kExitFailure;
    }
    order.recipients.push_back(lookup.recipient);
  }
  if (self) {
    const std::optional<usecases::Recipient> selfKey = directory.SelfAuthKey();
    if (!selfKey) {
      ui.Error(Tr(TextId::EncryptSelfAuthKeyMissing));
      return kExitFailure;
    }
    order.recipients.push_back(*selfKey);
  }

  if (!CollectInputs(context, parser.Positional(), order.inputs)) return kExitFailure;
  order.limitSeconds = limit;
  order.limitFromFirstDecryption = parser.Has("--from-first-decryption");
  order.recordHistory = parser.Has("--history");
  order.destinationFolder = outFolder;
  order.deletePlaintexts = parser.Has("--delete");

  // Each container is listed as soon as it is complete: a run interrupted later has named
  // every container it made.
  order.onContainer = [&context](const fs::path& container) {
    context.Out() << container.string() << '\n';
    context.Out().flush();
  };
  usecases::CEncryptFiles encryption(ui, session);
  const usecases::EncryptOutcome outcome = encryption.Run(order);

  bool allDone = outcome.allDone;
  if (order.deletePlaintexts && !outcome.containers.empty() && ui.QuestionUnanswered()) {
    // The containers are made and listed above; only the deletion could not be confirmed.
    ui.Error(Tr(TextId::CliEncryptWipeUnanswered));
    ui.ClearQuestionUnanswered();
    allDone = false;
  }
  if (parser.Has("--mail") && !outcome.containers.empty() &&
      MailContainers(context, outcome.containers, outcome.addresseeMails) != kExitSuccess) {
    allDone = false;
  }
  return allDone ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
