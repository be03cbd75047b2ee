/*
 * Keeps the mail settings in force for the whole process in a function-local static guarded by one
 * mutex. Readers get a copy, and writers replace the settings whole.
 */
#include "net/MailSettings.h"

#include <mutex>

#include "platform/AppFolder.h"

namespace sorvane {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}

// Built on first use with MailSettings' default values.
MailSettings& SettingsInForce() {
  static MailSettings settings;
  return settings;
}

}  // namespace

std::filesystem::path MailSettings::EffectiveDraftFolder() const {
  // Falls back to the application folder's "drafts", then to the system temporary folder's
  // "sorvane-drafts", and to /tmp when that lookup fails.
  if (!draftFolder.empty()) return draftFolder;
  const std::filesystem::path& app = AppFolder();
  if (!app.empty()) return app / "drafts";
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return (ec ? std::filesystem::path("/tmp") : temp) / "sorvane-drafts";
}

MailSettings CurrentMailSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  // The copy is made under the lock, so a later Set does not change what the caller holds.
  return SettingsInForce();
}

void SetCurrentMailSettings(const MailSettings& settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  SettingsInForce() = settings;
}

}  // namespace sorvane
