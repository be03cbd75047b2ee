// sorvane-integration-files: writes the system-wide desktop entry (sorvane.desktop) and MIME
// package (sorvane.xml) into the folder it is given, at build time, for the Debian package and
// "cmake --install". They come from the same builders as the per-user files of "/Install", so
// both always agree. The entry starts the program by the bare name it is given ("sorvane"),
// which the desktop finds on the PATH.

#include <cstdio>
#include <filesystem>
#include <string>

#include "gui/platform/IntegrationFiles.h"
#include "platform/StagedFile.h"
#include "texts/Catalogue.h"

namespace {

bool Write(const std::filesystem::path& file, const std::string& text) {
  std::string error;
  if (sorvane::ReplaceFileWhole(file, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                sorvane::FileAccess::Shared, &error)) {
    return true;
  }
  std::fprintf(
      stderr, "%s\n",
      sorvane::TrFormat(sorvane::TextId::IntegrationWriteFailed, file.c_str(), error.c_str())
          .c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sorvane-integration-files FOLDER PROGRAM\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const bool entry =
      Write(folder / sorvane::gui::kDesktopId, sorvane::gui::ApplicationDesktopEntry(argv[2]));
  const bool mime = Write(folder / sorvane::gui::kMimePackageName, sorvane::gui::MimePackage());
  return entry && mime ? 0 : 1;
}
