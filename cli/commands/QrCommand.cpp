/*
 * Implements the qr command with its show and import actions. Show finds the own public key,
 * either from --key or from the settings, and reads the owner's data from it. It then builds the
 * service URL and QR image through MakeOwnKeyQr, optionally saves a bitmap, and prints the image
 * as half-block text followed by the URL. Import reads a QR reading of at most kMaxReadingBytes
 * from a file or standard input and passes it to ImportKeyFromQrReading. That writes a key file
 * named after --name, and its path is printed.
 */
#include "cli/commands/QrCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "cli/commands/ServiceCommand.h"
#include "net/ServiceSettings.h"
#include "platform/PathQueries.h"
#include "qr/QrImage.h"
#include "qr/QrKeyText.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/OwnKeyQr.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// Half blocks: one text line shows two pixel rows; "ink" is what the glyph paints.
constexpr const char* kUpperHalf = "\xE2\x96\x80";  // U+2580
constexpr const char* kLowerHalf = "\xE2\x96\x84";  // U+2584
constexpr const char* kFullBlock = "\xE2\x96\x88";  // U+2588
// Black foreground on a bright white background, and back to the terminal's colours.
constexpr const char* kBlackOnWhite = "\x1b[30;107m";
constexpr const char* kColourReset = "\x1b[0m";

// The image (quiet zone included) as half-block lines. Normally the glyphs paint the dark
// modules; inverted, they paint the light ones, for light text on a dark background. Below an
// odd last row nothing is painted.
std::string HalfBlockText(const CQrImage& image, bool invert, bool colours) {
  // ink treats rows at or beyond side as blank, and XOR with invert flips which modules are
  // painted.
  const int side = image.Side();
  auto ink = [&](int x, int y) { return y < side && image.IsBlack(x, y) != invert; };
  std::string text;
  // Each text line covers two rows, so a side of 21 gives 11 lines, and the bottom half of the
  // last line stays empty.
  for (int y = 0; y < side; y += 2) {
    if (colours) text += kBlackOnWhite;
    for (int x = 0; x < side; ++x) {
      const bool top = ink(x, y);
      const bool bottom = ink(x, y + 1);
      // The four combinations of top and bottom ink pick a full block, an upper half, a lower half
      // or a space.
      text += top && bottom ? kFullBlock : top ? kUpperHalf : bottom ? kLowerHalf : " ";
    }
    if (colours) text += kColourReset;
    text += '\n';
  }
  return text;
}

// Colours are used only on a terminal, and not when the user asked for none (NO_COLOR).
bool UseColours() {
  const char* noColour = std::getenv("NO_COLOR");
  // The check looks at the real standard output. NO_COLOR set to an empty string still allows
  // colours.
  return ::isatty(STDOUT_FILENO) == 1 && (noColour == nullptr || *noColour == '\0');
}

enum class ReadResult { Ok, CannotOpen, TooLarge };

// Reads at most limit bytes; TooLarge when more follow.
ReadResult ReadLimited(std::istream& in, size_t limit, std::string& text) {
  text.clear();
  char buffer[8192];
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    // The size is checked before appending, so the text never exceeds the limit. With a limit of
    // 10000, a second 8192-byte chunk makes the total 16384, which returns TooLarge.
    if (text.size() + static_cast<size_t>(got) > limit) return ReadResult::TooLarge;
    text.append(buffer, static_cast<size_t>(got));
  }
  // A stream failure other than end of input is reported as CannotOpen.
  return in.bad() ? ReadResult::CannotOpen : ReadResult::Ok;
}

}  // namespace

std::string CQrCommand::Summary() const { return Tr(TextId::CliQrSummary); }

std::string CQrCommand::Usage() const { return Tr(TextId::CliQrUsage); }

int CQrCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  // The first argument names the action and the rest are passed to the matching handler.
  if (args.empty()) return context.UsageError(Tr(TextId::CliQrMissingAction), Name());
  const std::string& action = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (action == "show") return Show(context, rest);
  if (action == "import") return Import(context, rest);
  return context.UsageError(TrFormat(TextId::CliQrUnknownAction, action.c_str()), Name());
}

int CQrCommand::Show(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--key", true).Option("--email", true).Option("--name", true);
  parser.Option("--bmp", true).Option("--invert", false);
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, Name());
  // --bmp given with an empty value is a usage error rather than being ignored.
  if (parser.Has("--bmp") && parser.Value("--bmp").empty()) {
    return context.UsageError(TrFormat(TextId::CliOptionNeedsValue, "--bmp"), Name());
  }

  // The own public key: --key, else the one the settings select.
  fs::path publicKey;
  std::error_code ec;
  if (parser.Has("--key")) {
    if (parser.Value("--key").empty())
      return context.UsageError(TrFormat(TextId::CliOptionNeedsValue, "--key"), Name());
    publicKey = fs::absolute(parser.Value("--key"), ec);
  } else {
    // Without an application folder, the run fails here without a message of its own.
    if (context.ApplicationFolder().empty()) return kExitFailure;
    publicKey = usecases::KeyFilesFromSettings(context.ApplicationFolder()).publicKey;
    if (publicKey.empty()) {
      context.Ui().Error(Tr(TextId::CliQrNoPublicKey));
      return kExitFailure;
    }
  }
  publicKey = publicKey.lexically_normal();

  // std::optional tells an absent option apart from an empty one, so --email "" passes an empty
  // string rather than nullopt.
  const std::optional<std::string> mail =
      parser.Has("--email") ? std::optional<std::string>(parser.Value("--email")) : std::nullopt;
  const std::optional<std::string> name =
      parser.Has("--name") ? std::optional<std::string>(parser.Value("--name")) : std::nullopt;
  const usecases::QrKeyOwner owner = usecases::ReadQrKeyOwner(context.Ui(), publicKey, mail, name);
  switch (owner.status) {
    case usecases::QrKeyOwner::Status::Ready:
      break;
    case usecases::QrKeyOwner::Status::CannotOpenKey:
      context.Ui().Error(TrFormat(TextId::CliQrCannotOpenKey, publicKey.string().c_str()));
      return kExitFailure;
    case usecases::QrKeyOwner::Status::KeyInvalid:
      context.Ui().Error(TrFormat(TextId::QrKeyFileInvalid, publicKey.string().c_str()));
      return kExitFailure;
    case usecases::QrKeyOwner::Status::NoMail:
      return context.UsageError(Tr(TextId::CliQrNoMail), Name());
  }

  // The page lives under the service's base URL (--service-url, $SORVANE_SERVICE_URL or the
  // built-in one).
  ServiceSettings service;
  // A failure to resolve the service settings ends the run with kExitUsage.
  if (!ResolveServiceSettings(context, service)) return kExitUsage;
  const usecases::OwnKeyBarcode barcode = usecases::MakeOwnKeyQr(owner, service.baseUrl);
  // A missing image means the content did not fit a QR code.
  if (!barcode.image) {
    context.Ui().Error(Tr(TextId::QrContentTooLong));
    return kExitFailure;
  }
  const CQrImage& image = *barcode.image;
  const std::string& url = barcode.url;

  fs::path bitmap;
  if (parser.Has("--bmp")) {
    bitmap = fs::path(parser.Value("--bmp")).lexically_normal();
    // An existing bitmap is replaced only when the user answers yes; declining fails the run
    // before anything is saved.
    if (NameTaken(bitmap) &&
        !context.Ui().AskYesNo(TrFormat(TextId::CliQrBitmapExists, bitmap.string().c_str()))) {
      return kExitFailure;
    }
    if (!image.SaveBitmapFile(bitmap, context.Ui())) return kExitFailure;
  }

  const bool invert = parser.Has("--invert");
  std::ostream& out = context.Out();
  // An inverted image never gets colours, because the colours would paint a white background
  // behind light glyphs.
  out << HalfBlockText(image, invert, !invert && UseColours()) << '\n' << url << '\n';
  if (!bitmap.empty())
    out << TrFormat(TextId::CliQrBitmapWritten, QuotedPath(bitmap).c_str()) << '\n';
  return kExitSuccess;
}

int CQrCommand::Import(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--name", true).Option("--dir", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& positional = parser.Positional();
  if (positional.empty()) return context.UsageError(Tr(TextId::CliQrMissingInput), Name());
  if (positional.size() > 1) {
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[1].c_str()),
                              Name());
  }
  const std::string name = parser.Value("--name");
  if (name.empty()) return context.UsageError(Tr(TextId::CliQrMissingName), Name());

  // The key file is NAME + "-authQR.vpub", taken as typed (relative to the current folder),
  // or inside DIR.
  std::string target = name;
  if (parser.Has("--dir")) {
    const std::string dir = parser.Value("--dir");
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) {
      context.Ui().Error(TrFormat(TextId::CliKeypairNoFolder, dir.c_str()));
      return kExitFailure;
    }
    target = (fs::path(dir) / name).string();
  }

  // The reading, from the file or from standard input ("-").
  const std::string& input = positional[0];
  std::string text;
  ReadResult read = ReadResult::Ok;
  int readErrno = 0;
  if (input == "-") {
    // The prompt goes to standard error and only when standard input is a terminal. EIO is what
    // gets reported if the read then fails.
    if (::isatty(STDIN_FILENO) == 1) context.Err() << Tr(TextId::CliQrPastePrompt) << std::endl;
    read = ReadLimited(std::cin, kMaxReadingBytes, text);
    readErrno = EIO;
  } else {
    std::error_code ec;
    // A folder is refused before opening, so the message carries EISDIR.
    if (fs::is_directory(input, ec)) {
      read = ReadResult::CannotOpen;
      readErrno = EISDIR;
    } else {
      // errno is cleared so that a stale value is not reported; ENOENT stands in when the failed
      // open sets none.
      errno = 0;
      std::ifstream file(input, std::ios::binary);
      if (!file) {
        read = ReadResult::CannotOpen;
        readErrno = errno != 0 ? errno : ENOENT;
      } else {
        read = ReadLimited(file, kMaxReadingBytes, text);
        readErrno = EIO;
      }
    }
  }
  const char* shownInput = input == "-" ? "-" : input.c_str();
  if (read == ReadResult::CannotOpen) {
    context.Ui().Error(TrFormat(TextId::CliQrCannotRead, shownInput, std::strerror(readErrno)));
    return kExitFailure;
  }
  if (read == ReadResult::TooLarge) {
    context.Ui().Error(TrFormat(TextId::CliQrReadingTooLarge, shownInput));
    return kExitFailure;
  }

  const QrImportOutcome outcome = usecases::ImportKeyFromQrReading(context.Ui(), text, target);
  if (outcome.status != QrImportStatus::Written) return kExitFailure;
  std::error_code ec;
  // The written path is shown absolute and normalised, or as returned if making it absolute fails.
  const fs::path shown = fs::absolute(outcome.path, ec).lexically_normal();
  context.Out() << TrFormat(TextId::CliQrKeyWritten, QuotedPath(ec ? outcome.path : shown).c_str())
                << '\n';
  return kExitSuccess;
}

}  // namespace sorvane::cli
