#pragma once
// Copies between the standard streams and files through one fixed buffer, so that memory does
// not grow with the data; the buffer is wiped afterwards (it may have held a plaintext). Each
// returns 0 on success or the errno value of the failure.

#include <filesystem>
#include <iosfwd>

namespace sorvane::cli {

// Writes everything in until its end into a new file readable by the user alone (0600); the
// file must not exist yet.
int SpoolToFile(std::istream& in, const std::filesystem::path& file);
// Writes the whole file to out and flushes it.
int CopyFileToStream(const std::filesystem::path& file, std::ostream& out);

}  // namespace sorvane::cli
