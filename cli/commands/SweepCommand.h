#pragma once
// sweep: removes the expired auth keys from the recipient lists and wipes them.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CSweepCommand : public ICommand {
 public:
  const char* Name() const override { return "sweep"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
