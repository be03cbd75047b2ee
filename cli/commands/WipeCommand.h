#pragma once
// wipe PATH...: secure deletion of files, and of every file in the folders given.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CWipeCommand : public ICommand {
 public:
  const char* Name() const override { return "wipe"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
