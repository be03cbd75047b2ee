/*
 * Makes and checks the installation identifier: a random hexadecimal text that is accepted back
 * only as a short run of characters that are safe in file names.
 */
#include "settings/Settings.h"

namespace sorvane {

std::string MakeInstallationId(IRandomSource& random) {
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t bytes[16];
  random.Fill(bytes, sizeof bytes);
  std::string id;
  id.reserve(2 * sizeof bytes);
  for (uint8_t b : bytes) {
    // Each byte gives two digits, high nibble first, so 0x3C becomes "3C".
    id += kHex[b >> 4];
    id += kHex[b & 0x0F];
  }
  return id;
}

bool IsValidInstallationId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool EnsureInstallationId(Settings& settings) {
  // A valid identifier is kept, even one that was not made here.
  if (IsValidInstallationId(settings.installationId)) return false;
  settings.installationId = MakeInstallationId(CurrentRandom());
  return true;
}

}  // namespace sorvane
