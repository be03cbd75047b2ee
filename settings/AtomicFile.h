#pragma once
// Whole-file reads and atomic replacement of small files (settings).

#include <cstdint>
#include <filesystem>
#include <string>

namespace sorvane {

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file into bytes. Missing: no such file. Failed: it exists but cannot be read,
// or it is larger than maxSize.
ReadStatus ReadWholeFile(const std::filesystem::path& file, uint64_t maxSize, std::string& bytes);

// Replaces file with bytes so that readers see either the old or the new contents, never a
// mixture: the bytes go to a temporary file in the same folder, are flushed to the disk and
// the temporary file is renamed over the target (a symbolic link is followed and its target
// replaced). The permissions of an existing file are kept; a new file is private to the user.
// On failure nothing is left behind, the old file is untouched and false is returned (error,
// when given, gets the system text).
bool ReplaceFileAtomically(const std::filesystem::path& file, const std::string& bytes,
                           std::string* error = nullptr);

}  // namespace sorvane
