#pragma once
// addressees FILE.zqf...: the addressee view for the terminal: the user name and e-mail
// address of each addressee of a container, in slot order.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane::cli {

class CCliContext;

class CAddresseesCommand : public ICommand {
 public:
  const char* Name() const override { return "addressees"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
