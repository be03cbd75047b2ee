/*
 * Joins the installation identifier with fixed suffixes to name both half-key files in the
 * application folder, and names the key-fragment file there.
 */
#include "backup/HalfKeyPaths.h"

namespace sorvane {

HalfKeyPaths MakeHalfKeyPaths(const std::filesystem::path& appFolder,
                              const std::string& installationId) {
  HalfKeyPaths paths;
  paths.userHalf = appFolder / (installationId + kUserHalfSuffix);
  paths.makerHalf = appFolder / (installationId + kMakerHalfSuffix);
  return paths;
}

std::filesystem::path KeyFragmentPath(const std::filesystem::path& appFolder) {
  return appFolder / kKeyFragmentFileName;
}

}  // namespace sorvane
