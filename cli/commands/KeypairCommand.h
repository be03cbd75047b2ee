#pragma once
// keypair NAME [--dir DIR]: makes an RSA-1024 key pair and writes NAME.vpub and
// NAMEPrivate.vpri, both read-only, refusing to replace existing files.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CKeypairCommand : public ICommand {
 public:
  static constexpr size_t kMaxNameBytes = 60;  // counted in code page 932, as in key files

  const char* Name() const override { return "keypair"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

}  // namespace sorvane::cli
