/*
 * Turns the encrypt command line into a usecases::EncryptOrder and runs usecases::CEncryptFiles on
 * it. Run first checks how the options combine (a stream needs --name and refuses --delete and
 * --mail; --from-first-decryption needs --limit), then opens the selected key store and resolves
 * recipients. A stream input then goes to EncryptStream, which spools it into a scratch folder,
 * encrypts it there and copies the container to standard output or places it at --out through
 * PlaceContainer. Otherwise files and folders are collected and encrypted in place or into --out.
 * TakeOutFolder and CollectInputs are also used by decrypt.
 */
#include "cli/commands/EncryptCommand.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "cli/ScratchFolder.h"
#include "cli/commands/MailCommand.h"
#include "cli/commands/PipeEnds.h"
#include "core/container/EncryptionJob.h"
#include "core/container/PendingOutput.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"
#include "usecases/EncryptFiles.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/Recipients.h"

namespace sorvane::cli {

namespace fs = std::filesystem;

namespace {

// A name to store for standard input: a plain file name.
bool UsableStoredName(const std::string& name) {
  // Accepts only a single path component: empty, ".", ".." and any name containing a slash are
  // refused.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Where the container of a stream input goes with --out: into an existing folder as
// NAME.zqf, or under the name given. Empty after a message when that cannot be.
fs::path StreamTarget(CCliContext& context, const std::string& out, const std::string& name) {
  // An existing folder receives NAME followed by the container extension. For example, --out /tmp
  // with --name report.txt gives /tmp/report.txt with the extension appended.
  fs::path target = out;
  if (IsFolder(target)) return target / (name + CEncryptionJob::kContainerExtension);
  // A bare name such as "out.zqf" has an empty parent path, so "." is checked in its place.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  if (!IsFolder(folder)) {
    context.Ui().Error(TrFormat(TextId::FolderNotFound, QuotedPath(folder).c_str()));
    return {};
  }
  // An existing entry under the target name is accepted only if it is a regular file;
  // EncryptStream then asks before overwriting it.
  if (NameTaken(target) && !IsRegularFile(target)) {
    context.Ui().Error(TrFormat(TextId::CliOutNotAFile, QuotedPath(target).c_str()));
    return {};
  }
  return target;
}

// Puts the finished container in place of target: written beside it and moved over it only
// when complete, so a failure leaves whatever was there.
bool PlaceContainer(CCliContext& context, const fs::path& container, const fs::path& target) {
  CPendingOutput output;
  std::ifstream in(container, std::ios::binary);
  if (in && output.Create(target, FileAccess::Shared)) {
    char buffer[64 * 1024];
    // The copy runs in 64 KiB blocks. A short fwrite leaves the loop before end of file, so the
    // eof check below fails and the output is discarded.
    while (in) {
      in.read(buffer, sizeof buffer);
      const size_t count = static_cast<size_t>(in.gcount());
      if (count > 0 && std::fwrite(buffer, 1, count, output.Stream()) != count) break;
    }
    // Success needs the whole container read (end of file reached without a bad read) and a
    // successful commit.
    if (!in.bad() && in.eof() && output.Commit()) return true;
  }
  // When the pending output recorded no error number, as after a failed read of the container, EIO
  // is reported instead.
  const int error = output.Error() != 0 ? output.Error() : EIO;
  output.Discard();
  context.Ui().Error(
      TrFormat(TextId::FileWriteFailedCause, QuotedPath(target).c_str(), std::strerror(error)));
  return false;
}

// encrypt - --name NAME: the stream is spooled into a private file of that name, which the
// ordinary encryption turns into a container in the scratch folder; the container then goes to
// standard output or to --out. Every file of the way goes with the scratch folder.
int EncryptStream(CCliContext& context, const CArgumentParser& parser,
                  usecases::EncryptOrder& order, usecases::CKeyStoreSession& session) {
  CTerminalUserInterface& ui = context.Ui();
  const std::string& source = parser.Positional().front();
  const std::string name = parser.Value("--name");
  // With "-" the data comes from standard input, and the interface is told so before the overwrite
  // question below is asked.
  if (source == "-") ui.InputConsumed();
  fs::path target;
  // The target is checked, and the overwrite question answered, before anything is spooled. A bad
  // target or a refusal therefore leaves the input unread.
  if (parser.Has("--out")) {
    target = StreamTarget(context, parser.Value("--out"), name);
    if (target.empty()) return kExitFailure;
    if (NameTaken(target) &&
        !ui.AskYesNo(TrFormat(TextId::EncryptOverwriteQuestion, QuotedPath(target).c_str()))) {
      return kExitFailure;
    }
  }

  CScratchFolder scratch;
  fs::path plain;
  if (!SpoolStreamInput(context, source, scratch, name, plain)) return kExitFailure;
  // The order is rebuilt with exactly one input, the spooled file. It gets one entry in each of
  // the three lists: not from a folder, with an empty folder.
  order.inputs = usecases::InputFiles();
  order.inputs.files.push_back(plain);
  order.inputs.fromFolder.push_back(false);
  order.inputs.folders.emplace_back();
  order.destinationFolder = scratch.Path();
  // OutputPathFor gives the path the job will write for the spooled file in the scratch folder. It
  // is tracked before the job runs, so a partly written container is covered too.
  const fs::path container = scratch.Track(CEncryptionJob::OutputPathFor(plain, scratch.Path()));
  usecases::CEncryptFiles encryption(ui, session);
  const usecases::EncryptOutcome outcome = encryption.Run(order);
  // A name the job leaves out (a hidden file's) makes no container: that is a failure here.
  if (!outcome.allDone || outcome.containers.size() != 1) return kExitFailure;
  // Without --out the container itself is the output; Run has already reserved standard output for
  // data.
  if (target.empty()) return CopyToStandardOutput(context, container);
  if (!PlaceContainer(context, container, target)) return kExitFailure;
  // The placed path is listed on standard output, as file runs list each container.
  context.Out() << QuotedPath(target) << '\n';
  return kExitSuccess;
}

}  // namespace

bool TakeOutFolder(CCliContext& context, const CArgumentParser& parser, fs::path& folder) {
  // Cleared first, so that without --out the caller always sees an empty folder.
  folder.clear();
  if (!parser.Has("--out")) return true;
  folder = parser.Value("--out");
  // An empty value, as from --out "", fails with the same message as a path that is not an
  // existing folder.
  if (!folder.empty() && IsFolder(folder)) return true;
  context.Ui().Error(TrFormat(TextId::FolderNotFound, QuotedPath(folder).c_str()));
  return false;
}

bool CollectInputs(CCliContext& context, const std::vector<std::string>& paths,
                   usecases::InputFiles& out) {
  // The collected result replaces out whole. Each unreadable folder gets its own message, a
  // missing path only the one stored in missing.
  out = usecases::CollectInputFiles(context.Ui(), paths);
  switch (out.status) {
    case usecases::InputFiles::Status::Collected:
      return true;
    case usecases::InputFiles::Status::FolderUnreadable:
      for (const fs::path& folder : out.unreadableFolders) {
        context.Ui().Error(TrFormat(TextId::CliFolderUnreadable, QuotedPath(folder).c_str()));
      }
      return false;
    case usecases::InputFiles::Status::NotFound:
      context.Ui().Error(TrFormat(TextId::CliInputNotFound, QuotedPath(out.missing).c_str()));
      return false;
  }
  // Reached only for a status the switch does not name.
  return false;
}

std::optional<uint32_t> CEncryptCommand::ParseLimit(const std::string& text) {
  // Two or three characters: one or two digits and the unit letter. "100d" and a bare "d" are
  // refused here.
  if (text.size() < 2 || text.size() > 3) return std::nullopt;
  int count = 0;
  // Every character except the last must be a digit. "15m" builds count 1, then 15; "5d" gives 5.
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
  // A zero result is refused, because a limit of 0 means no limit in Run.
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
      .Option("--mail", false)
      .Option("--name", true)
      .Option("--allow-terminal", false);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliEncryptNoInput), Name());
  bool streamed = false;
  int code = kExitSuccess;
  // TakeStreamInput decides whether the positional argument is a stream. When it returns false the
  // run ends with the code it set.
  if (!TakeStreamInput(context, parser.Positional(), Name(), streamed, code)) return code;
  if (streamed) {
    // A stream has no file name to store in the container, so --name is required and must pass
    // UsableStoredName.
    if (!parser.Has("--name"))
      return context.UsageError(Tr(TextId::CliEncryptStreamNeedsName), Name());
    if (!UsableStoredName(parser.Value("--name"))) {
      return context.UsageError(
          TrFormat(TextId::CliEncryptBadName, QuotedPath(parser.Value("--name")).c_str()), Name());
    }
    if (parser.Has("--delete") || parser.Has("--mail")) {
      return context.UsageError(Tr(TextId::CliEncryptStreamOptions), Name());
    }
    // Without --out the container goes to standard output. DataOutputAllowed, given
    // --allow-terminal, decides whether that output may carry it.
    if (!parser.Has("--out") &&
        !DataOutputAllowed(context, parser.Has("--allow-terminal"), Name())) {
      return kExitUsage;
    }
    // The container is the output: every message goes to the error stream.
    if (!parser.Has("--out")) context.Ui().ReserveOutputForData();
  } else if (parser.Has("--name")) {
    return context.UsageError(Tr(TextId::CliEncryptNameNeedsStream), Name());
  }

  // 0 stands for no limit. --from-first-decryption only shifts the start of a limit, so it needs a
  // non-zero one.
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
  // A stream's --out is resolved as a target file by StreamTarget, not as a folder here.
  if (!streamed && !TakeOutFolder(context, parser, outFolder)) return kExitFailure;

  usecases::CKeyStoreSession session(ui, context.ApplicationFolder());
  // Any session status other than Open ends the run before recipients are resolved.
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;

  // Recipients, in the order given; the self auth key last.
  usecases::EncryptOrder order;
  const usecases::CRecipientDirectory directory(session.Keys());
  // An unknown or ambiguous value ends the run before anything is encrypted. An ambiguous value
  // also lists each candidate key file on the error stream.
  for (const std::string& value : to) {
    const usecases::RecipientLookup lookup = directory.Resolve(value);
    if (lookup.status == usecases::RecipientLookup::Status::Unknown) {
      ui.Error(TrFormat(TextId::CliEncryptUnknownRecipient, value.c_str()));
      return kExitFailure;
    }
    if (lookup.status == usecases::RecipientLookup::Status::Ambiguous) {
      ui.Error(TrFormat(TextId::CliEncryptAmbiguousRecipient, value.c_str()));
      for (const fs::path& file : lookup.candidates)
        context.Err() << "  " << QuotedPath(file) << '\n';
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

  order.limitSeconds = limit;
  order.limitFromFirstDecryption = parser.Has("--from-first-decryption");
  order.recordHistory = parser.Has("--history");
  // From here the stream path takes the order with its recipients, limit and history flag; it sets
  // the inputs and destination itself.
  if (streamed) return EncryptStream(context, parser, order, session);

  if (!CollectInputs(context, parser.Positional(), order.inputs)) return kExitFailure;
  order.destinationFolder = outFolder;
  order.deletePlaintexts = parser.Has("--delete");

  // Each container is listed as soon as it is complete: a run interrupted later has named
  // every container it made.
  order.onContainer = [&context](const fs::path& container) {
    context.Out() << QuotedPath(container) << '\n';
    context.Out().flush();
  };
  usecases::CEncryptFiles encryption(ui, session);
  const usecases::EncryptOutcome outcome = encryption.Run(order);

  bool allDone = outcome.allDone;
  // With --delete, a wipe question left unanswered fails the run even though the containers exist.
  // The flag is cleared once it has been reported.
  if (order.deletePlaintexts && !outcome.containers.empty() && ui.QuestionUnanswered()) {
    // The containers are made and listed above; only the deletion could not be confirmed.
    ui.Error(Tr(TextId::CliEncryptWipeUnanswered));
    ui.ClearQuestionUnanswered();
    allDone = false;
  }
  // Mailing is tried only when some container was made. A mail failure changes the exit code but
  // keeps the containers.
  if (parser.Has("--mail") && !outcome.containers.empty() &&
      MailContainers(context, outcome.containers, outcome.addresseeMails) != kExitSuccess) {
    allDone = false;
  }
  return allDone ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
