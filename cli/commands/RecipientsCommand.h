#pragma once
// recipients list|add|change|remove|move|mkdir|unregistered: the recipient list of the
// selected key pair, in its key list folder or a sub-folder of it.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CRecipientsCommand : public ICommand {
 public:
  const char* Name() const override { return "recipients"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
