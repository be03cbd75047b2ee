#pragma once
// select PRIVATE.vpri [PUBLIC.vpub] | select FOLDER: makes another key pair the selected one.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CSelectCommand : public ICommand {
 public:
  const char* Name() const override { return "select"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
