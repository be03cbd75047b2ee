/*
 * Removes expired keys from the selected key store and reports the outcome: after option-only
 * parsing it opens the selected session, runs CExpiredKeySweep once, and prints either the none
 * text or the sweep's full report. The exit status fails as soon as one reported key was not
 * wiped.
 */
#include "cli/commands/SweepCommand.h"

#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "core/keystore/ExpiredKeySweep.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {

std::string CSweepCommand::Summary() const { return Tr(TextId::CliSweepSummary); }

std::string CSweepCommand::Usage() const { return Tr(TextId::CliSweepUsage); }

int CSweepCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, Name());
  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;

  CExpiredKeySweep sweep(session.Keys(), context.Ui());
  const std::vector<ExpiredKey> expired = sweep.Run(false);
  std::ostream& out = context.Out();
  // Finding no expired keys is a success, not an error.
  if (expired.empty()) {
    out << Tr(TextId::CliSweepNone) << '\n';
    return kExitSuccess;
  }
  // The report is the command's result, so it goes to the output with the failures in it.
  out << CExpiredKeySweep::ReportText(expired) << '\n';
  // The report is already printed in full, so this loop only decides the exit status.
  for (const ExpiredKey& key : expired) {
    if (!key.wiped) return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace sorvane::cli
