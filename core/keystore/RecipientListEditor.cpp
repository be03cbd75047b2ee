/*
 * Edits the recipient lists kept by CKeyManager: it registers key files as entries, deletes,
 * changes and moves entries, and creates and deletes list folders. Each change runs in the same
 * order. First the form and key file are checked. Then a CKeyManager::ListLock is taken, and the
 * change gives up if another run holds it. The folder is opened and the change stops if one of its
 * lists is unreadable. The manager then makes the edit, and SaveLists writes it. OpenFolderKeeper
 * reopens the previously open folder after operations that switch folders. Entries are looked up
 * again by key file name after locking, because earlier indexes may no longer match the lists.
 */
#include "core/keystore/RecipientListEditor.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/files/SecureDelete.h"
#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/FixedText.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/KeyManager.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

fs::path Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(path, ec);
  // weakly_canonical tolerates a missing tail; on error only the lexical form is used, so links
  // are not resolved then.
  return ec ? path.lexically_normal() : result;
}

// True when path is parent itself (orSame) or lies below it.
bool IsBelow(const fs::path& path, const fs::path& parent, bool orSame) {
  if (path.empty() || parent.empty()) return false;
  const fs::path child = Canonical(path);
  const fs::path base = Canonical(parent);
  const fs::path relative = child.lexically_relative(base);
  // lexically_relative gives an empty path when no relative path exists, for example different
  // roots, which counts as not below.
  if (relative.empty()) return false;
  if (relative == ".") return orSame;
  // Example: child /a/b/c with base /a/b gives "c", so it is below; with base /a/x it gives
  // "../b/c", so it is not.
  return *relative.begin() != "..";
}

// Canonical forms are compared, so "a/./b" and "a/b" name the same folder.
bool SameFolder(const fs::path& a, const fs::path& b) { return Canonical(a) == Canonical(b); }

// Characters a list folder's name may not hold (kept portable for removable media).
bool IsUsableFolderName(const std::string& name) {
  // A leading dot refuses hidden names as well as "." and ".."; names over 255 bytes are refused
  // too.
  if (name.empty() || name == "." || name == ".." || name[0] == '.' || name.size() > 255)
    return false;
  for (const char c : name) {
    // Control characters below 0x20 are refused along with the separator and wildcard characters
    // checked next.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string("/\\:*?\"<>|").find(c) != std::string::npos) return false;
  }
  return true;
}

// Removes the entries naming fileName from the two lists of folder.
void DropEntriesNaming(const fs::path& folder, const std::string& fileName) {
  for (const char* list : {keyfile::kMemberListFile, keyfile::kPublicKeyListFile}) {
    std::vector<UserData> table;
    // A list that does not load is skipped and left as it is on disk.
    if (CKeyManager::LoadListFile(folder / list, table) != CKeyManager::kListLoaded) continue;
    const size_t before = table.size();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [&](const UserData& e) { return e.keyFileName == fileName; }),
                table.end());
    // A list is rewritten only when at least one entry was removed from it.
    if (table.size() != before) CKeyManager::SaveListFile(folder / list, table);
  }
}

// False, after telling the user, when another run is changing the lists.
bool ListsFree(const CKeyManager::ListLock& lock, IUserInterface& ui) {
  if (!lock.Busy()) return true;
  ui.Error(TrFormat(TextId::RecipientListBusy, lock.Folder().string().c_str()));
  return false;
}

// The key store keeps its open folder across an operation that opens others.
class OpenFolderKeeper {
 public:
  // The open folder is captured at construction; an empty one means nothing is reopened at
  // destruction.
  explicit OpenFolderKeeper(CKeyManager& keys) : keys_(keys), folder_(keys.ListFolder()) {}
  ~OpenFolderKeeper() {
    // Running in the destructor, this reopening also happens on the caller's early returns after a
    // busy lock or an unreadable list.
    if (!folder_.empty()) keys_.OpenFolder(folder_);
  }
  OpenFolderKeeper(const OpenFolderKeeper&) = delete;
  OpenFolderKeeper& operator=(const OpenFolderKeeper&) = delete;

 private:
  CKeyManager& keys_;
  fs::path folder_;
};

}  // namespace

CRecipientListEditor::CRecipientListEditor(CKeyManager& keys, IUserInterface& ui)
    : keys_(keys), ui_(ui) {}

bool CRecipientListEditor::ListsUnreadable() {
  const std::optional<CKeyManager::UnreadableList> list = keys_.FirstUnreadableList();
  if (!list) return false;
  // Only the first unreadable list is reported, with the system error text for its errno value.
  ui_.Error(TrFormat(TextId::RecipientListUnreadable, list->file.string().c_str(),
                     std::strerror(list->error)));
  return true;
}

bool CRecipientListEditor::SaveLists() {
  // SaveTables returns 0 on success; any other value is reported against the open list folder.
  if (keys_.SaveTables() == 0) return true;
  ui_.Error(TrFormat(TextId::RecipientListNotSaved, keys_.ListFolder().string().c_str()));
  return false;
}

bool CRecipientListEditor::CheckKeyPair() {
  if (keys_.CheckKeyPairFiles()) return true;
  ui_.Error(keys_.KeyPairProblemText());
  return false;
}

bool CRecipientListEditor::IsAllowedListFolder(const fs::path& folder) const {
  // The application folder itself is refused but folders below it are allowed; the key list folder
  // is allowed itself and below.
  return IsBelow(folder, keys_.ApplicationFolder(), false) ||
         IsBelow(folder, keys_.KeyListFolder(), true);
}

bool CRecipientListEditor::CheckForm(const EntryForm& form, const fs::path& keyFile, bool authKey) {
  if (form.name.empty()) {
    ui_.Warn(Tr(TextId::EntryNeedsName));
    return false;
  }
  if (form.mail.empty()) {
    ui_.Warn(Tr(TextId::EntryNeedsMail));
    return false;
  }
  // Lengths are taken with Cp932Length rather than the UTF-8 byte count, against the UserData
  // field limits.
  if (Cp932Length(form.name) > UserData::kMaxNameBytes ||
      Cp932Length(form.mail) > UserData::kMaxMailBytes ||
      Cp932Length(keyFile.filename().string()) > UserData::kMaxKeyFileNameBytes) {
    ui_.Warn(Tr(TextId::EntryTextTooLong));
    return false;
  }
  if (!IsAllowedListFolder(form.folder)) {
    ui_.Warn(Tr(TextId::FolderMustBeBelowApp));
    return false;
  }
  // Only an auth key is checked for a duplicate entry in the target folder's member list.
  if (authKey) {
    std::vector<UserData> members;
    CKeyManager::LoadListFile(form.folder / keyfile::kMemberListFile, members);
    // Stored key file names went through Cp932RoundTrip, so the name is converted the same way
    // before comparing.
    const std::string stored = Cp932RoundTrip(keyFile.filename().string());
    for (const UserData& entry : members) {
      if (entry.keyFileName == stored) {
        ui_.Warn(Tr(TextId::AuthKeyAlreadyInList));
        return false;
      }
    }
  }
  return true;
}

std::optional<CRecipientListEditor::EntryForm> CRecipientListEditor::AskEntry(
    const EntryRequest& request, bool authKey) {
  if (!entryDialog_) return std::nullopt;
  EntryRequest shown = request;
  // The dialog is shown again until a form passes CheckForm or the user cancels; each retry starts
  // from the last answer.
  for (;;) {
    const std::optional<EntryForm> form = entryDialog_(shown);
    if (!form) return std::nullopt;
    if (request.changeMode) {
      EntryForm checked = *form;
      checked.folder = request.initial.folder;  // an entry keeps its folder when changed
      // The duplicate test is off in change mode, otherwise the changed entry's own file name
      // would be found in its list.
      if (CheckForm(checked, request.keyFile, false)) return checked;
    } else if (CheckForm(*form, request.keyFile, authKey)) {
      return form;
    }
    shown.initial = *form;
  }
}

// -------------------------------------------------------------------------------- register

CRecipientListEditor::RegisterResult CRecipientListEditor::RegisterKeyFile(const fs::path& keyFile,
                                                                           const EntryForm* form) {
  // Checks run in this order: a valid public or auth key file, not the own public key, not yet
  // registered, and for an auth key a record readable with the own private key.
  const KeyFileCheck check = CheckKeyFile(keyFile);
  const bool authKey = check.kind == KeyFileKind::AuthKey;
  if (!check.valid || (check.kind != KeyFileKind::PublicKey && !authKey) ||
      !PublicKeyUsable(keyFile)) {
    ui_.Error(TrFormat(TextId::NotUsableKeyFile, keyFile.filename().string().c_str()));
    return kNotUsable;
  }
  if (keys_.HasOwnPublicKey() &&
      (keyFile.string() == keys_.PublicKeyPath().string() ||
       keyFile.lexically_normal() == keys_.PublicKeyPath().lexically_normal())) {
    ui_.Error(Tr(TextId::CannotRegisterOwnKey));
    return kOwnPublicKey;
  }
  const CKeyManager::Registration registration = keys_.IsRegistered(keyFile);
  if (registration.found) {
    ui_.Warn(TrFormat(registration.authKey ? TextId::AlreadyRegisteredAuthKey
                                           : TextId::AlreadyRegisteredPublicKey,
                      registration.name.c_str()));
    return kAlreadyRegistered;
  }
  if (authKey) {
    AuthRecord record;
    if (ReadAuthRecord(ui_, keyFile, keys_.PrivateKeyPath(), record) != kAuthRecordRead) {
      ui_.Error(Tr(TextId::AuthKeyNotForMe));
      return kNotForMe;
    }
  }

  // Copies of a file of the same name in other list folders are replaced by this one.
  std::vector<fs::path> copies;
  const std::string fileName = keyFile.filename().string();
  for (const fs::path& folder : keys_.FoldersHoldingFile(fileName)) {
    std::error_code ec;
    // A folder whose file is keyFile itself is not a copy; when equivalent fails, for example on a
    // missing file, the folder is listed as holding a copy.
    if (!fs::equivalent(folder / fileName, keyFile, ec)) copies.push_back(folder);
  }
  if (!copies.empty()) {
    std::string text = Tr(TextId::AlreadyRegisteredElsewhere);
    for (const fs::path& folder : copies) text += (folder / fileName).string() + "\n";
    // Declining here cancels before anything is changed on disk.
    if (!ui_.AskYesNo(text)) return kCancelled;
  }

  EntryForm answer;
  if (form) {
    if (!CheckForm(*form, keyFile, authKey)) return kFormRefused;
    answer = *form;
  } else {
    EntryRequest request;
    request.keyFile = keyFile;
    // The form starts in the open list folder, or in the key list folder when none is open.
    request.initial.folder =
        keys_.ListFolder().empty() ? keys_.KeyListFolder() : keys_.ListFolder();
    const std::optional<EntryForm> asked = AskEntry(request, authKey);
    if (!asked) return kCancelled;
    answer = *asked;
  }

  // The keeper is declared before the lock, so the lock is released first and the previous folder
  // is reopened after.
  OpenFolderKeeper keeper(keys_);
  const CKeyManager::ListLock lock(keys_);
  if (!ListsFree(lock, ui_)) return kAddFailed;
  // The target folder's lists are checked for readability before any copy is deleted.
  keys_.OpenFolder(answer.folder);
  if (ListsUnreadable()) return kAddFailed;
  for (const fs::path& folder : copies) {
    const fs::path copy = folder / fileName;
    ClearReadOnly(copy);
    std::error_code ec;
    fs::remove(copy, ec);
    // The copies' entries are matched by the converted name, the form in which list entries are
    // stored.
    DropEntriesNaming(folder, Cp932RoundTrip(fileName));
  }
  // Opened again so the manager's tables pick up entries that DropEntriesNaming removed on disk,
  // when a copy lay in this same folder.
  keys_.OpenFolder(answer.folder);
  switch (keys_.AddEntry(answer.name, answer.mail, keyFile)) {
    case CKeyManager::kAddDone:
      break;
    case CKeyManager::kAddMoveFailed:
      ui_.Error(TrFormat(TextId::KeyFileMoveFailed, keyFile.string().c_str()));
      return kAddFailed;
    case CKeyManager::kAddRecordUnreadable:
      ui_.Error(Tr(TextId::AuthKeyNotForMe));
      return kAddFailed;
    case CKeyManager::kAddRefused:
      ui_.Error(Tr(TextId::EntryTextTooLong));
      return kAddFailed;
  }
  // The result is kRegistered only once the lists are saved.
  return SaveLists() ? kRegistered : kAddFailed;
}

int CRecipientListEditor::RegisterUnregisteredKeys() {
  // Every file of the open list folder without an entry is offered one by one after a single yes.
  // An invalid file or a cancelled dialog skips that file, and a busy lock ends the run. Returns
  // how many entries were added and saved.
  const std::vector<std::string> files = keys_.UnregisteredKeyFiles();
  if (files.empty()) return 0;
  if (!ui_.AskYesNo(TrFormat(TextId::UnregisteredKeysFound, static_cast<int>(files.size()))))
    return 0;
  const fs::path folder = keys_.ListFolder();
  int added = 0;
  for (const std::string& name : files) {
    const fs::path keyFile = folder / name;
    const KeyFileCheck check = CheckKeyFile(keyFile);
    if (!check.valid) {
      ui_.Error(TrFormat(TextId::NotUsableKeyFile, name.c_str()));
      continue;
    }
    EntryRequest request;
    request.keyFile = keyFile;
    request.initial.folder = folder;
    const std::optional<EntryForm> form = AskEntry(request, check.kind == KeyFileKind::AuthKey);
    if (!form) continue;
    OpenFolderKeeper keeper(keys_);
    const CKeyManager::ListLock lock(keys_);
    if (!ListsFree(lock, ui_)) break;
    keys_.OpenFolder(form->folder);
    if (ListsUnreadable()) continue;
    const CKeyManager::AddResult result =
        SameFolder(form->folder, folder) ? keys_.AddEntry(form->name, form->mail, fs::path(name))
                                         : keys_.AddEntry(form->name, form->mail, keyFile);
    switch (result) {
      case CKeyManager::kAddDone:
        if (SaveLists()) ++added;
        break;
      case CKeyManager::kAddMoveFailed:
        ui_.Error(TrFormat(TextId::KeyFileMoveFailed, keyFile.string().c_str()));
        break;
      case CKeyManager::kAddRecordUnreadable:
        ui_.Error(Tr(TextId::AuthKeyNotForMe));
        break;
      case CKeyManager::kAddRefused:
        ui_.Error(Tr(TextId::EntryTextTooLong));
        break;
    }
  }
  return added;
}

// ---------------------------------------------------------------------------- list window

int CRecipientListEditor::DeleteEntries(const std::vector<int>& indexes) {
  // Indexes become key file names first, because each removal shifts the table; each entry is
  // found again by name before it is touched.
  std::vector<std::string> names;
  for (const int index : indexes) {
    if (index >= 0 && index < keys_.Count()) names.push_back(keys_.GetKeyFileName(index));
  }
  if (names.empty()) {
    ui_.Warn(Tr(TextId::SelectEntryToDelete));
    return 0;
  }
  if (ListsUnreadable()) return 0;
  const std::vector<std::string> buttons = {
      Tr(TextId::DeleteEntryYesButton), Tr(TextId::DeleteEntryNoButton),
      Tr(TextId::DeleteEntryAbortButton), Tr(TextId::DeleteEntryAllButton)};
  bool all = false;
  int deleted = 0;
  for (const std::string& fileName : names) {
    const int index = keys_.FindByKeyFileName(fileName);
    if (index < 0) continue;
    if (keys_.IsMakerKey(index)) {
      ui_.Warn(Tr(TextId::MakerKeyCannotDelete));
      continue;
    }
    if (!all) {
      const std::string name = keys_.GetName(index);
      const std::string question = TrFormat(TextId::ConfirmDeleteEntry, name.c_str(), name.c_str());
      int answer = kDeleteNo;
      // A single entry gets a plain yes/no. With several, a four-button choice is shown, where
      // DeleteEntryAllButton stops further questions.
      if (names.size() == 1) {
        answer = ui_.AskYesNo(question) ? kDeleteYes : kDeleteNo;
      } else {
        answer = ui_.AskChoice(Tr(TextId::KeyChainListTitle), question, buttons);
      }
      if (answer == kDeleteNo) continue;
      if (answer != kDeleteYes && answer != kDeleteAll)
        break;  // DeleteEntryAbortButton or dismissed
      all = answer == kDeleteAll;
    }
    const CKeyManager::ListLock lock(keys_);
    // The lock and readability are checked for each entry; a failure stops the remaining
    // deletions.
    if (!ListsFree(lock, ui_) || ListsUnreadable()) break;
    const int current = keys_.FindByKeyFileName(fileName);  // the lists as they are now
    if (current < 0) continue;
    const fs::path keyFile = keys_.GetKeyFilePath(current);
    // Passing true makes RemoveEntry wipe the key file too. The lists are saved even when the wipe
    // failed, and that failure is reported after.
    const CKeyManager::RemoveResult result = keys_.RemoveEntry(current, true);
    const bool saved = SaveLists();
    if (result == CKeyManager::kRemovedWipeFailed)
      ui_.Error(TrFormat(TextId::WipeFailed, keyFile.string().c_str()));
    // An entry whose lists were not saved is not counted and ends the run.
    if (!saved) break;
    ++deleted;
  }
  return deleted;
}

// Fills the dialog from the entry with the open folder as its folder. The answer goes to the other
// overload, which repeats the checks under the lock.
bool CRecipientListEditor::ChangeEntry(int index) {
  if (index < 0 || index >= keys_.Count()) {
    ui_.Warn(Tr(TextId::SelectEntryToChange));
    return false;
  }
  if (keys_.IsMakerKey(index)) {
    ui_.Warn(Tr(TextId::MakerKeyCannotChange));
    return false;
  }
  EntryRequest request;
  request.keyFile = keys_.GetKeyFilePath(index);
  request.changeMode = true;
  request.initial.name = keys_.GetName(index);
  request.initial.mail = keys_.GetMail(index);
  request.initial.folder = keys_.ListFolder();
  const std::optional<EntryForm> form = AskEntry(request, false);
  if (!form) return false;
  return ChangeEntry(index, form->name, form->mail);
}

bool CRecipientListEditor::ChangeEntry(int index, const std::string& name,
                                       const std::string& mail) {
  if (index < 0 || index >= keys_.Count()) {
    ui_.Warn(Tr(TextId::SelectEntryToChange));
    return false;
  }
  if (keys_.IsMakerKey(index)) {
    ui_.Warn(Tr(TextId::MakerKeyCannotChange));
    return false;
  }
  if (ListsUnreadable()) return false;
  EntryForm form;
  form.name = name;
  form.mail = mail;
  form.folder = keys_.ListFolder();
  // The key file name is kept so the entry can be found again after locking, when the index may be
  // stale.
  const std::string keyFileName = keys_.GetKeyFileName(index);
  if (!CheckForm(form, fs::path(keyFileName), false)) return false;
  const CKeyManager::ListLock lock(keys_);
  if (!ListsFree(lock, ui_) || ListsUnreadable()) return false;
  index = keys_.FindByKeyFileName(keyFileName);  // the lists as they are now
  if (index < 0) {
    ui_.Warn(Tr(TextId::SelectEntryToChange));
    return false;
  }
  // The key file name is passed unchanged, so only the name and mail are replaced.
  switch (keys_.ChangeEntry(index, name, mail, fs::path(keyFileName))) {
    case CKeyManager::kAddDone:
      return SaveLists();
    case CKeyManager::kAddMoveFailed:
      ui_.Error(TrFormat(TextId::KeyFileMoveFailed, keyFileName.c_str()));
      return false;
    case CKeyManager::kAddRecordUnreadable:
      ui_.Error(Tr(TextId::AuthKeyNotForMe));
      return false;
    case CKeyManager::kAddRefused:
      ui_.Error(TrFormat(TextId::NotUsableKeyFile, keyFileName.c_str()));
      return false;
  }
  return false;
}

bool CRecipientListEditor::CreateFolder(const std::string& name) {
  std::error_code ec;
  // The folder is made inside the open list folder; an existing folder makes create_directory
  // return false and gets the same message as a bad name.
  if (!IsUsableFolderName(name) || keys_.ListFolder().empty() ||
      !fs::create_directory(keys_.ListFolder() / name, ec) || ec) {
    ui_.Warn(Tr(TextId::BadFolderName));
    return false;
  }
  // The open folder is opened again after the new subfolder exists.
  keys_.OpenFolder(keys_.ListFolder());
  return true;
}

bool CRecipientListEditor::DeleteFolder(const fs::path& folder) {
  // Only a folder strictly below the key list folder qualifies; the key list folder itself gives
  // false with no message.
  if (!IsBelow(folder, keys_.KeyListFolder(), false)) return false;
  // The maker's key may live in no list that goes with the folder.
  std::vector<fs::path> files;
  std::vector<fs::path> folders{folder};
  std::error_code ec;
  // An iteration error ends the walk with what was gathered so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    // Links are skipped, so their targets are neither searched nor wiped.
    if (it->is_symlink(typeError)) continue;
    if (it->is_directory(typeError)) folders.push_back(it->path());
    if (it->is_regular_file(typeError)) files.push_back(it->path());
  }
  // Every folder of the tree, the top one included, must have readable lists without the maker's
  // key before anything is deleted.
  for (const fs::path& each : folders) {
    for (const char* list : {keyfile::kMemberListFile, keyfile::kPublicKeyListFile}) {
      std::vector<UserData> table;
      int error = 0;
      if (CKeyManager::LoadListFile(each / list, table, &error) == CKeyManager::kListUnreadable) {
        // Without its entries we cannot tell whether the folder holds the maker's key.
        ui_.Error(TrFormat(TextId::RecipientListUnreadable, (each / list).string().c_str(),
                           std::strerror(error)));
        return false;
      }
      for (const UserData& entry : table) {
        if (entry.keyFileName == keyfile::kMakerKeyFileName) {
          ui_.Warn(Tr(TextId::MakerKeyCannotDelete));
          return false;
        }
      }
    }
  }
  if (!ui_.AskYesNo(TrFormat(TextId::ConfirmDeleteFolder, folder.filename().string().c_str())))
    return false;

  // Each regular file is wiped before remove_all; a failed wipe is reported and the deletion goes
  // on.
  for (const fs::path& file : files) {
    if (!WipeFile(file)) ui_.Error(TrFormat(TextId::WipeFailed, file.string().c_str()));
  }
  fs::remove_all(folder, ec);
  const fs::path open = keys_.ListFolder();
  // When the open folder was the deleted one or lay below it, its parent is opened instead.
  keys_.OpenFolder(IsBelow(open, folder, true) ? folder.parent_path() : open);
  // The result reflects only remove_all, not the wipes.
  return !ec;
}

int CRecipientListEditor::MoveEntries(const std::vector<std::string>& keyFileNames,
                                      const fs::path& source, const fs::path& target) {
  if (!IsAllowedListFolder(target)) {
    ui_.Warn(Tr(TextId::FolderMustBeBelowApp));
    return 0;
  }
  if (SameFolder(source, target)) {
    ui_.Warn(Tr(TextId::MoveTargetIsSource));
    return 0;
  }
  OpenFolderKeeper keeper(keys_);
  int moved = 0;
  for (const std::string& fileName : keyFileNames) {
    // For each name the target's lists are checked first, then the source's, and the source is
    // left open for the lookup.
    const CKeyManager::ListLock lock(keys_);
    if (!ListsFree(lock, ui_)) break;
    keys_.OpenFolder(target);
    if (ListsUnreadable()) break;
    keys_.OpenFolder(source);
    if (ListsUnreadable()) break;
    const int index = keys_.FindByKeyFileName(fileName);
    if (index < 0) continue;
    if (keys_.IsMakerKey(index)) {
      ui_.Warn(Tr(TextId::MakerKeyCannotMove));
      continue;
    }
    // The entry is copied before removal so it can be appended in the target with all its fields.
    const UserData entry = *keys_.GetEntry(index);
    if (!MoveFileReplacing(source / fileName, target / fileName)) {
      ui_.Warn(TrFormat(TextId::KeyFileMoveFailed, (source / fileName).string().c_str()));
      continue;
    }
    // Passed false, unlike DeleteEntries, since the key file has already been moved to the target.
    keys_.RemoveEntry(index, false);
    // The source lists are saved before the target is touched; a failed save stops the remaining
    // names.
    if (!SaveLists()) break;
    keys_.OpenFolder(target);
    // An entry for a file of the same name in the target is replaced, not doubled.
    const int existing = keys_.FindByKeyFileName(fileName);
    if (existing >= 0) keys_.RemoveEntry(existing, false);
    keys_.AppendEntry(entry);
    if (!SaveLists()) break;
    ++moved;
  }
  return moved;
}

fs::path CRecipientListEditor::MakeAuthKeyForEntry(int index, CKeyAuthenticator& authenticator) {
  const fs::path keyFile = keys_.GetKeyFilePath(index);
  // An empty path means the entry has no key file, and the authenticator is not called then.
  if (keyFile.empty()) return fs::path();
  return authenticator.Authenticate(keyFile, false);
}

}  // namespace sorvane
