#pragma once
// CKeyPairSelector: makes another key pair the current one (MenuSelectKey). The user picks the
// private-key file and, unless a public-key file of the matching name lies beside it, the
// public-key file. The settings are switched to the pair at once; the pair is then checked,
// and when the check fails the previous pair is put back, in the key store and in the
// settings file. A pair without its key list folder gets one, with the owner's data (asked
// through the owner page) and a fresh self auth key.
//
// The key-pair root of the settings becomes the folder of the chosen files, so that the
// settings name exactly the files the user picked; both files must therefore lie in one folder.
// The check covers the sizes of both files and that the two files hold the same key.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyManager;
class SettingsStore;

class CKeyPairSelector {
 public:
  enum Result {
    kSelected = 0,
    kCancelled,       // a file choice was cancelled: nothing changed
    kFoldersDiffer,   // the two files lie in different folders: nothing changed (reported)
    kDamaged,         // the check failed: the previous pair is current again (reported)
    kKeyListFailed,   // the pair is selected, but its missing key list folder could not be set up
    kSettingsFailed,  // the pair is selected, but "Values.dat" could not be written (reported)
  };

  // The owner page of the key-set wizard.
  struct OwnerData {
    std::string name;
    std::string mail;
  };
  // Asked for the owner's data when the pair has no key list folder; nullopt when cancelled
  // (the folder is then made with empty owner data).
  using OwnerPage = std::function<std::optional<OwnerData>(const std::string& keyName)>;

  // keys must know the application folder; "Values.dat" there is switched.
  CKeyPairSelector(CKeyManager& keys, SettingsStore& settings, IUserInterface& ui);

  void SetOwnerPage(OwnerPage page) { ownerPage_ = std::move(page); }

  // The public-key file that goes with a private-key file whose name ends in "Private.vpri"
  // (the ending compared without regard to case): the same folder and name with that ending
  // replaced by ".vpub". Empty for any other name. Whether the file exists is not checked.
  static std::filesystem::path MatchingPublicKey(const std::filesystem::path& privateKey);

  // True when both files can be read and hold the two halves of one RSA key (same bit length,
  // exponent and modulus; the private blob's numbers belong together).
  static bool KeyPairFilesMatch(const std::filesystem::path& publicKey,
                                const std::filesystem::path& privateKey);

  // The whole command: the private-key choice (starting in the application folder), the
  // public-key choice when needed, and the switch.
  Result Select();

  // The switch for files already chosen. With publicKey empty the matching public key is
  // taken when it exists, else the public-key choice is shown.
  Result SelectFiles(const std::filesystem::path& privateKey,
                     const std::filesystem::path& publicKey = std::filesystem::path());

  // After a selection: whether the key list folder was missing and has been made.
  bool KeyListFolderCreated() const { return keyListFolderCreated_; }

 private:
  std::optional<std::filesystem::path> ChoosePublicKey(const std::filesystem::path& privateKey);

  CKeyManager& keys_;
  SettingsStore& settings_;
  IUserInterface& ui_;
  OwnerPage ownerPage_;
  bool keyListFolderCreated_ = false;
};

}  // namespace sorvane
