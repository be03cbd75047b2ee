#pragma once
// qr show | qr import: public-key exchange by QR code.
//
// show draws the barcode of the user's own public key (the Japanese sentence followed by the
// service's "d/?" registration page URL for that key) on the terminal with half-block
// characters, prints the URL it carries and, with --bmp, saves the barcode as a bitmap file.
// import rebuilds a public-key file NAME-authQR.vpub from the text a phone's barcode reader
// produced, read from a file or from standard input.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane::cli {

class CQrCommand : public ICommand {
 public:
  // A pasted reading is a few hundred bytes; anything beyond this is not one.
  static constexpr size_t kMaxReadingBytes = 1024 * 1024;

  const char* Name() const override { return "qr"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;

 private:
  int Show(CCliContext& context, const std::vector<std::string>& args);
  int Import(CCliContext& context, const std::vector<std::string>& args);
};

}  // namespace sorvane::cli
