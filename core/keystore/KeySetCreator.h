#pragma once
// CKeySetCreator: the making of a complete key set, as the key-set wizard does it:
//   1. the key name is checked (CheckKeyName);
//   2. the key pair is generated into the key-pair root folder ("<name>.vpub",
//      "<name>Private.vpri", read-only);
//   3. the key list folder "KeyList_<name>" is created beside them with the owner's name and
//      e-mail address ("personalinfo.dat");
//   4. the own public key is authenticated quietly; the self auth key "<name>))<name>-auth.vpub"
//      is moved into the key list folder and registered there as SelfEntryName;
//   5. the new pair becomes the selected one and the settings are written.
// A failure after the key files were written takes back everything this run made, so that no
// half key set is left behind.
//
// The question GenKeySendNow belongs to handing the public key to the mail
// program: it is asked only when a send offer is installed, which is then called on yes.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyManager;
class SettingsStore;

class CKeySetCreator {
 public:
  // The answer of the wizard's name page.
  enum NameCheck {
    kNameAccepted = 0,
    kNameEmpty,         // KeyNameEmpty (also a name starting with a space)
    kNameTooLong,       // KeyNameTooLong (61 bytes or more; 58 to 60 bytes get
                        // the variant that names the limit of 57)
    kNameBadCharacter,  // KeyNameBadCharacter
    kNameExists,        // KeyNameExists
  };

  struct Request {
    std::string name;
    std::string owner;
    std::string mail;
    // The folder chosen for the keys; empty for the key-pair root of the settings. A folder
    // named "KeyList_..." stands for its parent.
    std::filesystem::path rootFolder;
  };

  enum Status {
    kCreated = 0,
    kNameRefused,     // the name check refused the name (its message was shown)
    kGenerateFailed,  // the key pair could not be made or written (reported)
    kKeyListFailed,   // the key list folder or the self auth key could not be set up
    kSettingsFailed,  // the key set is complete and selected, but "Values.dat" was not written
  };

  struct Result {
    Status status = kNameRefused;
    NameCheck nameCheck = kNameAccepted;
    int generatorResult = 0;  // CKeyPairGenerator::Result when it ran
    std::filesystem::path publicKey;
    std::filesystem::path privateKey;
    std::filesystem::path keyListFolder;
    std::filesystem::path selfAuthKey;  // inside the key list folder
    bool sendRequested = false;         // the send offer was accepted
  };

  // A complete key set found in a folder.
  struct ExistingKeySet {
    std::string keyName;
    std::filesystem::path publicKey;
    std::filesystem::path privateKey;
  };
  struct ExistingKeySets {
    std::filesystem::path rootFolder;  // the folder searched
    std::vector<ExistingKeySet> sets;
    bool found() const { return !sets.empty(); }
  };

  // Hands the new public key to the mail program.
  using SendOffer = std::function<void(const std::filesystem::path& publicKey)>;

  // keys must know the application folder; "Values.dat" there receives the selection.
  CKeySetCreator(CKeyManager& keys, SettingsStore& settings, IUserInterface& ui);

  void SetSendOffer(SendOffer offer) { sendOffer_ = std::move(offer); }

  // The checks of the wizard's name page, in order; the first failing one shows its message.
  // Two checks go beyond the name rules themselves: a name of 58 to 60 bytes is refused as
  // too long, because its self auth key's name would not fit a recipient entry (127 bytes);
  // and besides "<name>.vpub" in the application folder, a key file or key list folder of
  // that name in the key-pair root folder also counts as existing.
  static NameCheck CheckKeyName(IUserInterface& ui, const std::string& name,
                                const std::filesystem::path& appFolder,
                                const std::filesystem::path& rootFolder);

  // The checks of the older single key-set dialog, which makes the key set in the application
  // folder: an empty name, or one of 61 bytes or more, is to be asked again (kNameEmpty,
  // kNameTooLong); a character the generator refuses (kNameBadCharacter) or a key file of that
  // name already in the application folder (kNameExists, KeyFilesAlreadyExist) ends the
  // dialog's run. The first failing check shows its message.
  static NameCheck CheckSingleDialogName(IUserInterface& ui, const std::string& name,
                                         const std::filesystem::path& appFolder);

  // The folder that holds the keys when folder was chosen: its parent when its name starts
  // with "KeyList_" (in any letter case), else folder itself.
  static std::filesystem::path RootFolderFor(const std::filesystem::path& folder);

  // The complete key sets in the chosen folder: for each "<N>Private.vpri" (or "<N>.vpri"),
  // "<N>.vpub", the folder "KeyList_<N>" and "KeyList_<N>/<N>))<N>-auth.vpub" must exist.
  static ExistingKeySets FindExistingKeySets(const std::filesystem::path& folder);

  // Makes the key set of request and selects it.
  Result Create(const Request& request);

  // Sets up the key list folder of the key pair keys points at: creates the folder, writes
  // the owner's data, authenticates the own public key quietly, moves the self auth key into
  // the folder, registers it as SelfEntryName and saves the lists. False after a
  // report. selfAuthKey receives the registered self auth key.
  static bool SetUpKeyListFolder(CKeyManager& keys, IUserInterface& ui, const std::string& owner,
                                 const std::string& mail,
                                 std::filesystem::path* selfAuthKey = nullptr);

 private:
  CKeyManager& keys_;
  SettingsStore& settings_;
  IUserInterface& ui_;
  SendOffer sendOffer_;
};

}  // namespace sorvane
