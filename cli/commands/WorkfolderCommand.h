#pragma once
// workfolder encrypt|decrypt [--folder DIR]: the work folder's two transitions on demand.
// encrypt is the re-encryption the program runs at exit; decrypt is what it does when the key
// medium is present. The folder is "DestPath2" of the settings unless --folder names another;
// the keys are the key pair the settings select.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CWorkfolderCommand : public ICommand {
 public:
  const char* Name() const override { return "workfolder"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
