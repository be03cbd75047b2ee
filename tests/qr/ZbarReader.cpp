/*
 * Renders a QR symbol into a binary grey-scale PGM image and runs zbarimg on it, found through
 * PATH, to see what an independent reader decodes. The code's module grid is copied first and the
 * listed modules are flipped, so damaged symbols can be tested. The reader's standard output is
 * returned only when it exits with status 0.
 */
#include "tests/qr/ZbarReader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"

namespace sorvane::test {
namespace {

constexpr const char* kZbarPath = "zbarimg";

// Returns the first PATH entry holding an executable with that name, or an empty string.
std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

bool ZbarAvailable() { return !FindInPath(kZbarPath).empty(); }

std::optional<std::string> ZbarDecode(const CQrCode& code, int scale) {
  return ZbarDecode(code, scale, {});
}

std::optional<std::string> ZbarDecode(const CQrCode& code, int scale,
                                      const std::vector<std::pair<int, int>>& inverted) {
  std::vector<uint8_t> modules(static_cast<size_t>(code.Size()) * static_cast<size_t>(code.Size()));
  for (int y = 0; y < code.Size(); ++y) {
    for (int x = 0; x < code.Size(); ++x)
      modules[static_cast<size_t>(y * code.Size() + x)] = code.IsDark(x, y) ? 1 : 0;
  }
  // XOR flips each listed module, so listing a module twice restores it.
  for (const auto& [x, y] : inverted) modules[static_cast<size_t>(y * code.Size() + x)] ^= 1;
  TempDir dir;
  const std::filesystem::path image = dir / "symbol.pgm";
  const int border = 4;
  // A 21-module symbol at scale 3 gives (21 + 8) * 3 = 87 pixels per side.
  const int side = (code.Size() + 2 * border) * scale;
  {
    // The stream lives in its own block, so the image is flushed and closed before zbarimg reads
    // it.
    std::ofstream out(image, std::ios::binary);
    out << "P5\n" << side << ' ' << side << "\n255\n";
    std::string row(static_cast<size_t>(side), '\xFF');
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // Pixel x = 12 at scale 3 gives module column 0. Pixels 0 to 11 give -4 to -1 and stay
        // white as quiet zone.
        const int mx = x / scale - border;
        const int my = y / scale - border;
        const bool dark = mx >= 0 && my >= 0 && mx < code.Size() && my < code.Size() &&
                          modules[static_cast<size_t>(my * code.Size() + mx)] != 0;
        row[static_cast<size_t>(x)] = dark ? '\0' : '\xFF';
      }
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
  return ZbarDecodeFile(image);
}

std::optional<std::string> ZbarDecodeFile(const std::filesystem::path& image) {
  // -Sbinary: the decoded bytes exactly as the symbol carries them, no charset guessing.
  const std::string command = FindInPath(kZbarPath) +
                              " --quiet --raw -Sbinary -Sdisable -Sqrcode.enable '" +
                              image.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A nonzero exit, as when no symbol is found, or a signal gives nullopt.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace sorvane::test
