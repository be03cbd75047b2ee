#pragma once
// SettingsStore: the in-memory copy of the settings and the file "Values.dat" behind it.
//
// The file is INI text in code page 932 with every key in the section "ZQF"; key names are
// compared without regard to case. Numbers are 64-bit signed decimals; texts are of any length.
//
// Saving writes only the keys the store owns (every member of Settings except
// noUseContextMenu, which is set by hand and only read). Everything else in the file - other
// sections, comments, blank lines, unknown keys and "NoUseContextMenu" - is kept byte for
// byte and in place; owned keys are replaced on their own lines and missing ones are added to
// the "ZQF" section in the save order. The file is replaced atomically.
//
// A text that code page 932 cannot hold exactly (a character outside it, a line break) is
// written in its code page 932 form with '?' in place of what is missing, and in full, as
// percent-encoded UTF-8, under the same key name followed by ".UTF8". The full form is used
// on reading only while it still matches the code page 932 form, so that a hand edit of the
// plain key wins.

#include <cstdint>
#include <filesystem>
#include <string>

#include "settings/Settings.h"

namespace sorvane {

class SettingsStore {
 public:
  static constexpr const char* kSection = "ZQF";
  // Suffix of the key that carries the full UTF-8 form of a text (see above).
  static constexpr const char* kUtf8Suffix = ".UTF8";
  // A settings file larger than this is not read (and not overwritten).
  static constexpr uint64_t kMaxFileSize = 16u * 1024u * 1024u;

  Settings& Values() { return values_; }
  const Settings& Values() const { return values_; }

  // Replaces the in-memory copy with the file's settings; a missing file or key gives the
  // default, an empty "LanguageSel" gives "JP". When the settings hold no usable installation
  // identifier a new one is made (InstallationIdCreated() then tells; the caller saves so that
  // it is kept). Returns false when the file exists but cannot be read; the defaults are used.
  bool Load(const std::filesystem::path& file);
  bool InstallationIdCreated() const { return installationIdCreated_; }

  // Writes every owned key (see above). Returns false, leaving the file as it was, when the
  // existing file cannot be read or the new one cannot be written.
  bool Save(const std::filesystem::path& file) const;

  // Writes just "SmallMenuPositionX" and "SmallMenuPositionY" (the mini window, when moved).
  static bool SaveMiniWindowPosition(const std::filesystem::path& file, int64_t left, int64_t top);

  // The settings held by a file's bytes, and the bytes of a file that holds settings with
  // everything else of existingBytes kept.
  static Settings Parse(const std::string& bytes);
  static std::string Merge(const std::string& existingBytes, const Settings& settings);

 private:
  Settings values_;
  bool installationIdCreated_ = false;
};

}  // namespace sorvane
