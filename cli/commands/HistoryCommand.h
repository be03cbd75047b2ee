#pragma once
// history FILE.zqf...: the history view for the terminal: the decryption limit and one line
// per recorded operation (time, operation, addressee's name and e-mail address).

#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane::cli {

class CCliContext;

class CHistoryCommand : public ICommand {
 public:
  const char* Name() const override { return "history"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
