#pragma once
// Questions about a path that never throw; a path that cannot be examined gives the answer
// shown.

#include <filesystem>
#include <system_error>

namespace sorvane {

// Something of that name is there, even a dangling symbolic link, or it cannot be told (so
// nothing is created over it).
inline bool NameTaken(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// The path (after following links) exists; false when it cannot be told.
inline bool PathExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

inline bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

inline bool IsFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace sorvane
