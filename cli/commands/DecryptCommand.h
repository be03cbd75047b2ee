#pragma once
// decrypt PATH... [--out DIR] [--keep-names] [--direct]: the decryption job for the terminal,
// with the selected key pair. The save dialog becomes a question on the terminal; without one
// (or with --yes, --no or --keep-names) the names stored at encryption are used.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane::cli {

class CCliContext;

class CDecryptCommand : public ICommand {
 public:
  const char* Name() const override { return "decrypt"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
