#pragma once
// keygen NAME --owner TEXT --email ADDR [--root DIR]: makes a complete key set (key pair, key
// list folder with the owner's data, self auth key registered for oneself) and selects it.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CKeygenCommand : public ICommand {
 public:
  const char* Name() const override { return "keygen"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
