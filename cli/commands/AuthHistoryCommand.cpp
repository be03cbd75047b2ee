/*
 * Prints the selected key pair's auth history as a tab-separated table of date, auth key file name
 * and expiry. It opens the key store session only to find the history file, loads that file with
 * CAuthManager, and walks the records from last to first.
 */
#include "cli/commands/AuthHistoryCommand.h"

#include <cstdio>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "core/keystore/AuthManager.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

// Formats the time as YYYY/MM/DD HH:MM with zero padding; the 32-byte buffer fits the text even
// when every field holds its largest 16-bit value.
std::string DateText(const SYSTEMTIME& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u", static_cast<unsigned>(time.wYear),
                static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wDay),
                static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute));
  return text;
}

std::string ExpiryText(const SYSTEMTIME& time) {
  // An all-zero time means no expiry was set, and the catalogue text for that is printed.
  if (time.IsZero()) return Tr(TextId::NoExpirySet);
  char text[32];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u", static_cast<unsigned>(time.wYear),
                static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wDay));
  return text;
}

}  // namespace

std::string CAuthHistoryCommand::Summary() const { return Tr(TextId::CliAuthHistorySummary); }

std::string CAuthHistoryCommand::Usage() const { return Tr(TextId::CliAuthHistoryUsage); }

int CAuthHistoryCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, Name());
  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;

  const std::filesystem::path file = session.Keys().AuthHistoryPath();
  CAuthManager history;
  // Only a damaged file is an error. Any other load result goes on with whatever records were
  // loaded, and none gives the empty-history line.
  if (history.Load(file) == CAuthManager::kDamaged) {
    context.Ui().Error(TrFormat(TextId::CliAuthHistoryDamaged, file.string().c_str()));
    return kExitFailure;
  }
  std::ostream& out = context.Out();
  const std::vector<CAuthManager::AuthHistoryData>& records = history.Records();
  if (records.empty()) {
    out << Tr(TextId::CliAuthHistoryEmpty) << '\n';
    return kExitSuccess;
  }
  out << Tr(TextId::KeyChainColumnDate) << '\t' << Tr(TextId::KeyChainColumnAuthKey) << '\t'
      << Tr(TextId::KeyChainColumnExpiry) << '\n';
  // Reverse iteration prints the last stored record first.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    out << DateText(it->time) << '\t' << it->fileName << '\t' << ExpiryText(it->expiry) << '\n';
  }
  return kExitSuccess;
}

}  // namespace sorvane::cli
