#pragma once
// What the key-set tests share: an application folder with its settings and a key store that
// knows it, a scripted user interface and a fixed clock.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/keystore/KeyManager.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane::test {

class KeySetTest : public ::testing::Test {
 protected:
  KeySetTest() {
    TheCatalogue().SetLanguage(Language::Japanese);
    keys.SetApplicationFolder(App());
  }

  std::filesystem::path App() const { return dir.path(); }
  std::filesystem::path SettingsFile() const { return SettingsFilePath(App()); }

  // The settings as a fresh start would read them from Values.dat.
  Settings SettingsOnDisk() const {
    SettingsStore fresh;
    fresh.Load(SettingsFile());
    return fresh.Values();
  }

  bool Shown(TextId id) const {
    for (const auto& message : ui.messages) {
      if (message.text == Tr(id)) return true;
    }
    return false;
  }

  static bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() !=
           std::filesystem::file_type::not_found;
  }

  static bool IsReadOnly(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
  }

  FakeClock clock{2026, 1, 15, 12, 0, 0};
  TempDir dir;
  RecordingUserInterface ui;
  SettingsStore settings;
  CKeyManager keys{ui};
};

}  // namespace sorvane::test
