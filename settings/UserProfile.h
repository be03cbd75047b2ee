#pragma once
// The user's own profile, kept apart from the application folder's "Values.dat" because it
// belongs to the user's desktop rather than to a copy of the program: the value "Extension"
// (1 once the desktop was told about SORVANE's file types) in the section "SORVANE" of
// $XDG_CONFIG_HOME/sorvane/profile.ini (default ~/.config/sorvane/profile.ini).

#include <cstdint>
#include <filesystem>

namespace sorvane {

class CUserProfile {
 public:
  // configHome: the user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
  explicit CUserProfile(std::filesystem::path configHome);
  // The folder of the running user: $XDG_CONFIG_HOME when absolute, else $HOME/.config.
  static std::filesystem::path ConfigHomeFromEnvironment();

  std::filesystem::path File() const { return configHome_ / "sorvane" / "profile.ini"; }
  // "Extension"; 0 when the file or the value is missing or unreadable.
  int64_t Extension() const;
  // Writes "Extension" (the rest of the file is kept); false when it cannot be written.
  bool SetExtension(int64_t value) const;

 private:
  std::filesystem::path configHome_;
};

}  // namespace sorvane
