#pragma once
// Where the half keys live: in the application folder, named by the installation identifier.

#include <filesystem>
#include <string>

namespace sorvane {

constexpr const char* kUserHalfSuffix = "_user.vbky";
constexpr const char* kMakerHalfSuffix = "_qm.vbky";
constexpr const char* kKeyFragmentFileName = "keyFragment.vbky";

struct HalfKeyPaths {
  std::filesystem::path userHalf;   // <folder>/<installation id>_user.vbky
  std::filesystem::path makerHalf;  // <folder>/<installation id>_qm.vbky
};

HalfKeyPaths MakeHalfKeyPaths(const std::filesystem::path& appFolder,
                              const std::string& installationId);

// <folder>/keyFragment.vbky, the file the repair window mails.
std::filesystem::path KeyFragmentPath(const std::filesystem::path& appFolder);

}  // namespace sorvane
