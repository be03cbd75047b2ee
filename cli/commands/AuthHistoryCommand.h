#pragma once
// authhistory: the auth keys this key pair has issued, newest first.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CAuthHistoryCommand : public ICommand {
 public:
  const char* Name() const override { return "authhistory"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
