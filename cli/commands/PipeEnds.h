#pragma once
// What encrypt and decrypt share for pipes. An input given as "-" is standard input; a path
// that names a pipe, a device or a socket (/dev/stdin, a FIFO, <(...)) is read the same way,
// so that nothing is ever written beside it. Such an input is read to its end into a private
// scratch file first, since the jobs read their inputs by path (a container's slots sit at its
// end). Data written to standard output is refused when that is a terminal unless
// --allow-terminal is given.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::cli {

class CCliContext;
class CScratchFolder;

// "-", or a path naming a pipe, a character or block device or a socket.
bool IsStreamInput(const std::string& arg);
// Whether inputs hold a stream input; when they do, false after a usage message (exit code
// kExitUsage in exitCode) unless it is the only input.
bool TakeStreamInput(CCliContext& context, const std::vector<std::string>& inputs,
                     const char* commandName, bool& streamed, int& exitCode);
// Makes the scratch folder and reads the stream input source into the file name in it (tracked
// for removal). False after a message.
bool SpoolStreamInput(CCliContext& context, const std::string& source, CScratchFolder& scratch,
                      const std::string& name, std::filesystem::path& file);
// Makes the scratch folder; false after a message.
bool CreateScratch(CCliContext& context, CScratchFolder& scratch);
// False after a usage message when standard output is a terminal and allowed is false.
bool DataOutputAllowed(CCliContext& context, bool allowed, const char* commandName);
// Writes the file to standard output; kExitSuccess, or kExitFailure after a message (a pipe
// closed early among the causes).
int CopyToStandardOutput(CCliContext& context, const std::filesystem::path& file);

}  // namespace sorvane::cli
