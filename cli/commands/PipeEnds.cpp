/*
 * Implements the pipe helpers declared in the header. They detect stream inputs, copy a stream
 * into a tracked scratch file, refuse data output to a terminal, and copy a finished file to
 * standard output.
 */
#include "cli/commands/PipeEnds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/PathQuoting.h"
#include "cli/ScratchFolder.h"
#include "cli/StreamCopy.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {

namespace fs = std::filesystem;

// "-" is accepted without a stat call. A path that cannot be stat-ed, a regular file or a folder
// all return false.
bool IsStreamInput(const std::string& arg) {
  if (arg == "-") return true;
  struct stat st {};
  if (::stat(arg.c_str(), &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool TakeStreamInput(CCliContext& context, const std::vector<std::string>& inputs,
                     const char* commandName, bool& streamed, int& exitCode) {
  // streamed is set even when the check then fails. For example, the inputs ["-", "a.txt"] set
  // streamed and produce a usage error in exitCode.
  streamed = std::any_of(inputs.begin(), inputs.end(), IsStreamInput);
  if (!streamed || inputs.size() == 1) return true;
  exitCode = context.UsageError(Tr(TextId::CliStreamInputAlone), commandName);
  return false;
}

bool CreateScratch(CCliContext& context, CScratchFolder& scratch) {
  if (scratch.Create()) return true;
  // The folder named in the message is $TMPDIR when it is set and non-empty, and /tmp otherwise.
  const char* base = std::getenv("TMPDIR");
  context.Ui().Error(
      TrFormat(TextId::CliScratchFailed,
               QuotedPath(std::string(base != nullptr && *base ? base : "/tmp")).c_str(),
               std::strerror(scratch.Error())));
  return false;
}

bool SpoolStreamInput(CCliContext& context, const std::string& source, CScratchFolder& scratch,
                      const std::string& name, fs::path& file) {
  // Standard input, or a special file that is standard input under another name, carries the
  // data: no answer to a question can be read from it any more.
  struct stat named {};
  struct stat standardInput {};
  // Matching the device and inode numbers recognises a path such as /dev/stdin that is standard
  // input under another name.
  if (source == "-" ||
      (::stat(source.c_str(), &named) == 0 && ::fstat(STDIN_FILENO, &standardInput) == 0 &&
       named.st_dev == standardInput.st_dev && named.st_ino == standardInput.st_ino)) {
    context.Ui().InputConsumed();
  }
  // The scratch folder is created only if it does not exist yet, so repeated calls share one
  // folder.
  if (scratch.Path().empty() && !CreateScratch(context, scratch)) return false;
  file = scratch.Track(scratch.Path() / name);
  int error = 0;
  if (source == "-") {
    error = SpoolToFile(context.Ui().In(), file);
  } else {
    std::ifstream in(source, std::ios::binary);
    // If the file cannot be opened, errno from the failed open is reported.
    error = in ? SpoolToFile(in, file) : errno;
  }
  if (error == 0) return true;
  context.Ui().Error(
      TrFormat(TextId::CliStreamReadFailed, QuotedPath(source).c_str(), std::strerror(error)));
  return false;
}

bool DataOutputAllowed(CCliContext& context, bool allowed, const char* commandName) {
  // Output is refused only when it goes to a terminal and allowed is false.
  if (allowed || !context.Ui().OutputIsTerminal()) return true;
  context.UsageError(Tr(TextId::CliStdoutIsTerminal), commandName);
  return false;
}

int CopyToStandardOutput(CCliContext& context, const fs::path& file) {
  const int error = CopyFileToStream(file, context.Out());
  return error == 0 ? kExitSuccess : context.OutputFailed(error);
}

}  // namespace sorvane::cli
