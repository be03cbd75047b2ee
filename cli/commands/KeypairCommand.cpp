/*
 * Implements the keypair command, which writes a fresh key pair into one folder. It checks the
 * name against a byte limit and a set of forbidden characters, resolves --dir, and refuses if
 * either target file already exists. It then generates the pair, exports the public file and then
 * the private file, and finally makes both read-only. Any failure after the public file has been
 * written removes what was written, so no half pair remains.
 */
#include "cli/commands/KeypairCommand.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "core/crypto/KeyPairMaker.h"
#include "core/keystore/CryptoReport.h"
#include "platform/CodePage932.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// Clears every write permission bit; false with errno's text on failure.
bool MakeReadOnly(const fs::path& file, std::string& error) {
  // The current mode is read first so that only the write bits change. The mask 07777 keeps the
  // permission and special bits and ~0222 clears write for owner, group and others, so 0644
  // becomes 0444.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 ||
      ::chmod(file.c_str(), info.st_mode & 07777 & ~static_cast<mode_t>(0222)) != 0) {
    // Because of ||, chmod is skipped when stat fails, so errno comes from whichever call failed.
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Errors are ignored here because the caller is already reporting the failure that led to the
// cleanup.
void RemoveQuietly(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace

std::string CKeypairCommand::Summary() const { return Tr(TextId::CliKeypairSummary); }

std::string CKeypairCommand::Usage() const { return Tr(TextId::CliKeypairUsage); }

int CKeypairCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--dir", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& positional = parser.Positional();
  if (positional.empty()) return context.UsageError(Tr(TextId::CliKeypairMissingName), Name());
  if (positional.size() > 1) {
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[1].c_str()),
                              Name());
  }

  // The key name: 1 to 60 bytes, no leading space, none of / : * ? " < > | . \ (and no
  // control characters, which no file name of a key should carry).
  const std::string& name = positional[0];
  // The length is counted in code page 932 bytes, not UTF-8. For example, full-width kana take 3
  // bytes each in UTF-8 but 2 in code page 932, so 30 of them count as 60 and pass.
  const size_t bytes = Utf8ToCp932(name).size();
  // name.empty() is tested first, so name[0] is read only when there is a byte to read.
  if (name.empty() || name[0] == ' ' || bytes > kMaxNameBytes) {
    return context.UsageError(TrFormat(TextId::CliKeypairNameLength, name.c_str()), Name());
  }
  for (const char c : name) {
    // The unsigned cast makes UTF-8 lead and continuation bytes (0x80 and above) pass, while bytes
    // below 0x20 are refused.
    if (std::strchr("/:*?\"<>|.\\", c) != nullptr || static_cast<unsigned char>(c) < 0x20) {
      return context.UsageError(TrFormat(TextId::CliKeypairBadName, name.c_str()), Name());
    }
  }

  // --dir defaults to the current folder, and an explicit empty value is also treated as ".".
  const std::string dirText = parser.Value("--dir", ".");
  std::error_code ec;
  const fs::path folder = fs::absolute(dirText.empty() ? fs::path(".") : fs::path(dirText), ec);
  if (ec || !fs::is_directory(folder, ec)) {
    context.Ui().Error(TrFormat(TextId::CliKeypairNoFolder, dirText.c_str()));
    return kExitFailure;
  }
  // For a name such as Alice, the files are Alice.vpub and AlicePrivate.vpri in the resolved
  // folder.
  const fs::path publicFile = (folder / (name + ".vpub")).lexically_normal();
  const fs::path privateFile = (folder / (name + "Private.vpri")).lexically_normal();
  for (const fs::path& file : {publicFile, privateFile}) {
    // If either name is already taken, the run stops before a key is generated, so nothing is ever
    // replaced.
    if (NameTaken(file)) {
      context.Ui().Error(TrFormat(TextId::CliKeypairFileExists, file.string().c_str()));
      return kExitFailure;
    }
  }

  CKeyPairMaker maker;
  // The public file is exported only after generation succeeds, so one check reports a failure
  // from either step.
  CryptoResult made = maker.GenerateKeyPair();
  if (made) made = maker.ExportPublicKey(publicFile);
  if (!made) {
    ReportCryptoFailure(context.Ui(), made);
    context.Ui().Error(Tr(TextId::CliKeypairFailed));
    return kExitFailure;
  }
  // The private file is written after the public one, which is why a failure here removes the
  // public file.
  made = maker.ExportPrivateKey(privateFile);
  if (!made) {
    RemoveQuietly(publicFile);  // no half key pair is left behind
    ReportCryptoFailure(context.Ui(), made);
    context.Ui().Error(Tr(TextId::CliKeypairFailed));
    return kExitFailure;
  }
  // If either file cannot be made read-only, both are removed, even though both were written
  // correctly.
  for (const fs::path& file : {publicFile, privateFile}) {
    if (!MakeReadOnly(file, error)) {
      context.Ui().Error(
          TrFormat(TextId::CliKeypairReadOnlyFailed, file.string().c_str(), error.c_str()));
      RemoveQuietly(publicFile);
      RemoveQuietly(privateFile);
      return kExitFailure;
    }
  }

  std::ostream& out = context.Out();
  out << TrFormat(TextId::CliKeypairPublicWritten, QuotedPath(publicFile).c_str()) << '\n'
      << TrFormat(TextId::CliKeypairPrivateWritten, QuotedPath(privateFile).c_str()) << '\n';
  return kExitSuccess;
}

}  // namespace sorvane::cli
