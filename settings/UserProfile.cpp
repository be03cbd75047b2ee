/*
 * Reads and writes one integer in a small per-user INI file. Each call reads the file again, so
 * nothing is cached between Extension and SetExtension.
 */
#include "settings/UserProfile.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "settings/AtomicFile.h"
#include "settings/IniDocument.h"

namespace sorvane {

namespace {
constexpr char kSection[] = "SORVANE";
constexpr char kExtension[] = "Extension";
constexpr uint64_t kMaxProfileSize = 64 * 1024;
}  // namespace

CUserProfile::CUserProfile(std::filesystem::path configHome) : configHome_(std::move(configHome)) {}

std::filesystem::path CUserProfile::ConfigHomeFromEnvironment() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is ignored, and without HOME the result is "/.config".
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/") / ".config";
}

int64_t CUserProfile::Extension() const {
  std::string bytes;
  if (ReadWholeFile(File(), kMaxProfileSize, bytes) != ReadStatus::Ok) return 0;
  const std::optional<std::string> value = IniDocument(bytes).Get(kSection, kExtension);
  if (!value) return 0;
  char* end = nullptr;
  const long long number = std::strtoll(value->c_str(), &end, 10);
  // strtoll takes an optional sign and leading digits, so "1" and "1abc" both give 1, and a value
  // without digits gives 0.
  return end != value->c_str() ? number : 0;
}

bool CUserProfile::SetExtension(int64_t value) const {
  std::string bytes;
  const ReadStatus status = ReadWholeFile(File(), kMaxProfileSize, bytes);
  // A profile that exists but cannot be read is not replaced by one that lost its contents.
  if (status == ReadStatus::Failed) return false;
  // Any status other than Ok starts from an empty document, which ends up holding only the new
  // section and key.
  IniDocument document(status == ReadStatus::Ok ? bytes : std::string());
  document.Set(kSection, kExtension, std::to_string(value));
  std::error_code ec;
  // Errors here are ignored; the result comes from the replacement that follows.
  std::filesystem::create_directories(File().parent_path(), ec);
  return ReplaceFileAtomically(File(), document.Serialize());
}

}  // namespace sorvane
