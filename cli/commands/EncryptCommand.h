#pragma once
// encrypt PATH... [--to RECIPIENT]... [--self] [--limit NUNIT] [--from-first-decryption]
// [--history] [--out DIR] [--delete] [--mail]: the encryption job for the terminal. Recipients
// are names of the selected key pair's recipient lists or key file paths; the options take the
// place of the encryption dialog.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "usecases/InputFiles.h"

namespace sorvane::cli {

class CArgumentParser;
class CCliContext;

class CEncryptCommand : public ICommand {
 public:
  const char* Name() const override { return "encrypt"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;

  // The seconds of a --limit value: a count from 1 to 99 and one unit letter (s, m, h, d, w,
  // y), as the option dialogs offer them; nullopt for anything else.
  static std::optional<uint32_t> ParseLimit(const std::string& text);
};

// The --out folder of encrypt and decrypt: empty without the option; false after a message
// when the option names no existing folder.
bool TakeOutFolder(CCliContext& context, const CArgumentParser& parser,
                   std::filesystem::path& folder);

// The files named on the command line (usecases::CollectInputFiles). False after a message
// for a path that is neither a file nor a folder, or a folder that could not be read whole.
bool CollectInputs(CCliContext& context, const std::vector<std::string>& paths,
                   usecases::InputFiles& out);

}  // namespace sorvane::cli
