#pragma once
// status: the selected key pair, its owner, its key list folder and the number of recipients.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CStatusCommand : public ICommand {
 public:
  const char* Name() const override { return "status"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
