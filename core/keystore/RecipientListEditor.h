#pragma once
// CRecipientListEditor: the operations of the recipient list window and of the main window
// on the recipient lists of the key store: registering a key file the user chose or dropped,
// registering the key files found unregistered in a list folder, deleting, changing and
// moving entries, creating and deleting list folders. Each refusal is shown through the user
// interface and changes nothing. The maker's support key ("quillmark_cl.vpub") can be neither
// deleted, changed nor moved.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyAuthenticator;
class CKeyManager;

class CRecipientListEditor {
 public:
  // What the entry dialog (EntryFieldName, "E-mail", EntryFieldKeyFile, EntryFieldFolder) returns.
  struct EntryForm {
    std::string name;
    std::string mail;
    std::filesystem::path folder;  // the list folder that receives the entry
  };
  // What it is shown with.
  struct EntryRequest {
    std::filesystem::path keyFile;
    bool changeMode = false;  // EntryChangeButton rather than EntryAddButton
    EntryForm initial;        // current texts in change mode; the open folder as destination
  };
  // The dialog; nullopt for KeyChainCancelButton. After a refused answer it is shown again.
  using EntryDialog = std::function<std::optional<EntryForm>(const EntryRequest&)>;

  enum RegisterResult {
    kRegistered = 0,
    kCancelled,
    kNotUsable,          // not a well-formed ".vpub" or "-auth.vpub" file
    kOwnPublicKey,       // the selected own public key itself
    kAlreadyRegistered,  // the key is in a list already
    kNotForMe,           // an auth key made for somebody else
    kAlreadyInList,      // the auth key is already in the chosen list
    kFormRefused,        // a preset form with an empty or too long text or a bad folder
    kAddFailed,          // the entry could not be added (the message was shown)
  };

  // How the user answered the question for one entry of a multiple delete.
  enum DeleteAnswer { kDeleteYes = 0, kDeleteNo = 1, kDeleteStop = 2, kDeleteAll = 3 };

  CRecipientListEditor(CKeyManager& keys, IUserInterface& ui);

  void SetEntryDialog(EntryDialog dialog) { entryDialog_ = std::move(dialog); }

  // SelectedKeyPairDamaged unless the selected key pair is usable.
  bool CheckKeyPair();

  // Registers a key file the user chose (KeyChainListRegisterButton) or dropped on the main window.
  // With form, the entry dialog is not shown and the form is used as its answer. The key file is
  // moved into the destination folder. The open folder of the key store is open again afterwards.
  RegisterResult RegisterKeyFile(const std::filesystem::path& keyFile,
                                 const EntryForm* form = nullptr);

  // After a list folder was opened: offers the key files no entry names and, on yes, asks for
  // each through the entry dialog and adds it. Returns the number of entries added.
  int RegisterUnregisteredKeys();

  // Deletes entries (indexes into the combined list of the open folder) and wipes their key
  // files, each after the question ConfirmDeleteEntry. Returns
  // the number deleted.
  int DeleteEntries(const std::vector<int>& indexes);

  // Changes the texts of an entry through the entry dialog in change mode.
  bool ChangeEntry(int index);
  // The same with the new texts given.
  bool ChangeEntry(int index, const std::string& name, const std::string& mail);

  // Creates a sub-folder of the open folder. False after BadFolderName.
  bool CreateFolder(const std::string& name);

  // Deletes a list folder below the key list folder with every key file in it (wiped), after
  // ConfirmDeleteFolder.
  bool DeleteFolder(const std::filesystem::path& folder);

  // Moves the entries whose key files are named keyFileNames from the list folder source to
  // the list folder target (KeyChainListCutButton, then KeyChainListPasteButton). Returns the
  // number moved.
  int MoveEntries(const std::vector<std::string>& keyFileNames, const std::filesystem::path& source,
                  const std::filesystem::path& target);

  // MakeAuthKeyForEntry: authenticates the entry's auth key so that its
  // owner can encrypt files for us. Returns the auth key made, or an empty path.
  std::filesystem::path MakeAuthKeyForEntry(int index, CKeyAuthenticator& authenticator);

  // True when folder may receive entries: below the application folder (or inside the key
  // list folder, which may lie elsewhere when the key-pair root is set).
  bool IsAllowedListFolder(const std::filesystem::path& folder) const;

 private:
  // Reports the first list of the open folder that could not be read (path and cause) and
  // returns true; such a list is never changed.
  bool ListsUnreadable();
  // Writes the open folder's lists; false after reporting that they could not be written.
  bool SaveLists();
  // Shows the entry dialog until its answer passes the checks; nullopt when cancelled.
  std::optional<EntryForm> AskEntry(const EntryRequest& request, bool authKey);
  // The checks of an answer; shows the message of the first failing one.
  bool CheckForm(const EntryForm& form, const std::filesystem::path& keyFile, bool authKey);

  CKeyManager& keys_;
  IUserInterface& ui_;
  EntryDialog entryDialog_;
};

}  // namespace sorvane
