#pragma once
// auth PUBLIC.vpub [--expiry ...]: authenticates a received public key with the selected key
// pair and prints the path of the auth key made.

#include <optional>
#include <string>

#include "cli/Command.h"
#include "core/keystore/AuthKeyLimit.h"

namespace sorvane::cli {

class CAuthCommand : public ICommand {
 public:
  const char* Name() const override { return "auth"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;

  // The expiry choice named by an --expiry value (none, 1m, 1y, eoy, efy, YYYY-MM-DD with a
  // real calendar date); nullopt for anything else.
  static std::optional<ExpiryChoice> ParseExpiry(const std::string& text);
};

}  // namespace sorvane::cli
