#pragma once
// CKeyManager: the key store of the selected key pair. It knows the own key files, the
// key-pair root folder and the key pair's key list folder ("KeyList_" + key name under the
// root), holds the owner's name and e-mail address ("personalinfo.dat") and the two recipient
// tables of the folder that is open: the member table ("member.dat", entries whose key file
// is an auth key) and the public-key table ("pubkey_member.dat", plain public keys).
//
// The two tables are addressed as one list: index i below MemberCount() is member entry i,
// higher indexes are public-key entry i - MemberCount().
//
// Key files live in the open list folder; an entry names its key file without folder.
//
// One user at a time: the store is not synchronised. A job (or a window) that works with it
// holds a UseGuard for its whole run, and every operation that changes the store takes one
// for its own duration. Guards nest on the thread that holds the store; a guard asked for on
// another thread while the store is held throws KeyStoreInUse, so a second job started on a
// worker thread is refused before it touches the tables instead of racing the first.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/common/UserInterface.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/UserData.h"
#include "platform/FileLock.h"

namespace sorvane {

// Thrown when the key store is asked for while a user on another thread holds it: a
// programming error of the caller, which must run its key-store work one job at a time.
class KeyStoreInUse : public std::logic_error {
 public:
  KeyStoreInUse() : std::logic_error("the key store is in use by another thread") {}
};

class CKeyManager {
 public:
  using UserData = sorvane::UserData;

  // Holds the store for the calling thread while it lives (see the class comment).
  class UseGuard {
   public:
    explicit UseGuard(CKeyManager& store);
    ~UseGuard();
    UseGuard(const UseGuard&) = delete;
    UseGuard& operator=(const UseGuard&) = delete;

   private:
    CKeyManager& store_;
  };

  // The lock file of a key list folder (hidden: the list code passes over it).
  static constexpr char kListLockFile[] = ".lock";

  // Held while the recipient lists are changed, from loading them to saving them: an exclusive
  // lock on the key list folder's lock file, so that runs at the same time (another process,
  // another window) never save over each other's changes. Taking it opens the open folder
  // again, so the tables and key files are those on the disk now; indexes taken before it may
  // have moved (find entries again by their key file names). Busy when another run held the
  // lock for longer than CFileLock waits; when no lock file can be made (a folder that cannot
  // be written), the lists are changed without it and their saving reports the failure.
  class ListLock {
   public:
    explicit ListLock(CKeyManager& store);
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    bool Busy() const { return busy_; }
    const std::filesystem::path& Folder() const { return folder_; }

   private:
    CFileLock lock_;
    std::filesystem::path folder_;
    bool busy_ = false;
  };

  // Results of loading one list file.
  enum ListLoadResult {
    kListLoaded = 0,
    kListCannotOpen = 1,  // missing or unreadable: the table is empty
    kListDamaged = 2,     // its count does not fit its size, or it cannot be read to the end:
                          // the table is empty and the file is left as it is; the next save
                          // of that table keeps it aside as "<name>.damaged" first
    kListUnreadable = 3,  // the file is there but the system would not let us read it
                          // (permissions, I/O error): the table is empty, and the file is
                          // never overwritten or removed while the table stays that way
  };

  // A list file that is there but could not be read, and why (an errno value).
  struct UnreadableList {
    std::filesystem::path file;
    int error = 0;
  };

  // Results of AddEntry and ChangeEntry.
  enum AddResult {
    kAddDone = 0,
    kAddRefused = 1,           // a text too long, or the key file not found in the list folder
    kAddRecordUnreadable = 3,  // the auth key's record cannot be opened with the own private key
    kAddMoveFailed = 5,        // the key file could not be moved into the list folder
  };

  // Results of RemoveEntry.
  enum RemoveResult {
    kRemoved = 0,
    kRemoveBadIndex = 1,
    kRemovedWipeFailed = 2,  // the entry is gone but its key file could not be wiped
  };

  // Results of SelectKeyFolder.
  enum SelectResult {
    kFolderOpened = 0,         // an existing key list folder with content was opened
    kFolderCreated = 1,        // the folder was missing or empty and has been set up
    kFolderCannotCreate = -1,  // the folder could not be created
  };

  struct Registration {
    bool found = false;
    std::string name;              // the entry's name
    std::filesystem::path folder;  // the list folder that holds the entry
    bool authKey = false;          // found in a member table
    std::string keyFileName;       // the entry's key file name
  };

  explicit CKeyManager(IUserInterface& ui);

  // ---- Configuration (taken from the settings by the owner)
  void SetApplicationFolder(const std::filesystem::path& folder);
  const std::filesystem::path& ApplicationFolder() const { return appFolder_; }
  // The key-pair root folder; empty means the application folder.
  void SetKeyPairRoot(const std::filesystem::path& folder);
  std::filesystem::path KeyPairRoot() const;
  // The own key files (full paths). The key name is the public key's base name. The key list
  // folder set by SelectKeyFolder belongs to the previous pair and is forgotten.
  void SetOwnKeyFiles(const std::filesystem::path& publicKey,
                      const std::filesystem::path& privateKey);
  const std::filesystem::path& PublicKeyPath() const { return publicKeyPath_; }
  const std::filesystem::path& PrivateKeyPath() const { return privateKeyPath_; }
  bool HasOwnPublicKey() const { return !publicKeyPath_.empty(); }
  const std::string& KeyName() const { return keyName_; }
  std::string SelfAuthKeyName() const;
  // The key list folder of the key pair as last set by SelectKeyFolder (or, before that,
  // root + "KeyList_" + key name).
  std::filesystem::path KeyListFolder() const;
  // The folder whose tables are loaded (the key list folder or a folder below it).
  const std::filesystem::path& ListFolder() const { return listFolder_; }
  std::filesystem::path AuthHistoryPath() const;

  // ---- Tables
  // Each clears its table and reads the list file of the open folder into it.
  ListLoadResult LoadMemberTable();
  ListLoadResult LoadPublicKeyTable();
  // Writes both tables; the result is the number of tables that could not be written (0-2).
  // A table with no entries deletes its file. A table whose file could not be read is not
  // written (it counts as a failure): its empty table does not stand for the file's entries.
  int SaveTables();
  // The first list of the open folder that is there but could not be read at its last load;
  // operations that change the lists refuse while there is one.
  std::optional<UnreadableList> FirstUnreadableList() const;

  int Count() const { return MemberCount() + PublicKeyCount(); }
  int MemberCount() const { return static_cast<int>(memberTable_.size()); }
  int PublicKeyCount() const { return static_cast<int>(publicKeyTable_.size()); }
  const std::vector<UserData>& MemberTable() const { return memberTable_; }
  const std::vector<UserData>& PublicKeyTable() const { return publicKeyTable_; }

  std::optional<UserData> GetEntry(int index) const;
  std::string GetName(int index) const;
  std::string GetMail(int index) const;
  std::string GetKeyFileName(int index) const;
  SYSTEMTIME GetExpiry(int index) const;
  SYSTEMTIME GetUpdateTime(int index) const;
  SYSTEMTIME GetLastUse(int index) const;
  int GetIssuerCode(int index) const;
  // The entry's key file in the open folder; empty for a bad index.
  std::filesystem::path GetKeyFilePath(int index) const;
  // Index of the entry whose key file name is fileName, or -1.
  int FindByKeyFileName(const std::string& fileName) const;

  // Removes an entry; with wipe its key file in the list folder is first destroyed by secure
  // deletion. The caller saves the tables.
  RemoveResult RemoveEntry(int index, bool wipe);
  // True when the entry's key file is the self auth key.
  bool IsSelfAuthKey(int index) const;
  // True when the entry's key file is the maker's support key ("quillmark_cl.vpub").
  bool IsMakerKey(int index) const;

  // ---- Personal data ("personalinfo.dat": name and e-mail address, one per line)
  const std::string& OwnerName() const { return ownerName_; }
  const std::string& OwnerMail() const { return ownerMail_; }
  void SetOwner(const std::string& name, const std::string& mail);
  // 1 when read (only when the key list folder is known), 0 when the file cannot be opened.
  int ReadPersonalData();
  // 1 when written (only when the key-pair root folder is known), 0 otherwise.
  int WritePersonalData();

  // ---- Folders
  // Sets the key list folder from a key name (root + "KeyList_" + name) or from a folder path
  // (any argument with a path separator; the key name is the folder's name after its first
  // "_"), and opens it. A missing or empty folder (the layout from before key list folders)
  // is created, the self auth key is moved into it from the root folder and registered as
  // SelfEntryName, and the tables are saved.
  SelectResult SelectKeyFolder(const std::string& nameOrPath);
  // Opens a list folder: lists its sub-folders and key files, loads its tables and the
  // personal data. 1 when the folder is missing or empty, 0 otherwise.
  int OpenFolder(const std::filesystem::path& folder);
  const std::vector<std::string>& FoundAuthKeys() const { return foundAuthKeys_; }
  const std::vector<std::string>& FoundPublicKeys() const { return foundPublicKeys_; }
  // Sub-folders of the open folder; ".." (the way back up) first when the open folder lies
  // below the key list folder.
  const std::vector<std::string>& FoundFolders() const { return foundFolders_; }
  // The key list folder and every folder below it, the key list folder first.
  std::vector<std::filesystem::path> ListFoldersRecursive() const;

  // ---- Key files
  // 1 when the own public key file (size L + 4) and private key file (size L + 52) are well
  // formed, else 0.
  int CheckKeyPairFiles() const;
  // Why CheckKeyPairFiles refused the pair, for the user: a key file that cannot be read
  // (missing, permissions, I/O error) with its path and the system's cause, else
  // SelectedKeyPairDamaged.
  std::string KeyPairProblemText() const;
  static KeyFileCheck ClassifyKeyFile(const std::filesystem::path& file) {
    return CheckKeyFile(file);
  }
  // The key tag fingerprint of a key file's blob (".vpub", auth keys included) or of the
  // sender key of a container (any other file). A file that cannot be opened is reported
  // ("%s was not found.") and gives 0; so does a container without a sender key (silently).
  uint64_t KeyTagFingerprint(const std::filesystem::path& file);
  // Key files in the application folder that could be registered for keyName: first every
  // "<keyName>))*.vpub", then every other ".vpub" whose name has no "-auth" and that is not
  // the own public key. Returns the number found.
  int ListKeyFiles(const std::string& keyName, std::vector<std::filesystem::path>& out) const;

  // ---- Recipient entries
  // Adds an entry for the key file keyFile (a bare file name in the list folder, or a path
  // elsewhere, which is moved into the list folder). The caller saves the tables.
  AddResult AddEntry(const std::string& name, const std::string& mail,
                     const std::filesystem::path& keyFile);
  // Re-adds the entry at index with new texts (the key file is read and checked again), keeps
  // its last use, and puts it back at its place.
  AddResult ChangeEntry(int index, const std::string& name, const std::string& mail,
                        const std::filesystem::path& keyFile);
  // Stamps the entries of the open folder whose key files are among keyFiles (compared by
  // file name) with the current time as last use, then saves the tables.
  void MarkUsed(const std::vector<std::filesystem::path>& keyFiles);
  // Appends an entry made elsewhere (moved in from another folder) to the table of its kind.
  void AppendEntry(const UserData& entry);
  // Key files of the open folder (auth keys, then public keys) that no entry names.
  std::vector<std::string> UnregisteredKeyFiles() const;
  // Looks for the key of keyFile (by the low 32 bits of its key tag) in the key list folder
  // and every folder below it, member table before public-key table in each. The open folder
  // and its tables are not changed.
  Registration IsRegistered(const std::filesystem::path& keyFile);
  // The same lookup for a key tag already known (the sender key tag of a container).
  Registration FindRegisteredKeyTag(uint32_t keyTagLow) const;
  // Folders among ListFoldersRecursive() that hold a file named fileName.
  std::vector<std::filesystem::path> FoldersHoldingFile(const std::string& fileName) const;

  // ---- Reading list files without opening a folder
  // error, when given, receives the errno value of kListUnreadable (0 otherwise).
  static ListLoadResult LoadListFile(const std::filesystem::path& file,
                                     std::vector<UserData>& table, int* error = nullptr);
  // Writes a table (a table without entries deletes the file). True on success.
  static bool SaveListFile(const std::filesystem::path& file, const std::vector<UserData>& table);
  // The same two in memory: a list file's bytes read into a table (kListLoaded or
  // kListDamaged), and a table's list file bytes.
  static ListLoadResult ParseListFile(const uint8_t* data, size_t size,
                                      std::vector<UserData>& table);
  static std::vector<uint8_t> ListFileBytes(const std::vector<UserData>& table);

  IUserInterface& UserInterface() { return ui_; }

 private:
  // What the key store knows about the list file behind a table.
  struct TableState {
    bool damaged = false;   // the last load found the file damaged
    bool modified = false;  // the table changed since that load
    int unreadable = 0;     // errno of the last load when the file could not be read, else 0
  };

  ListLoadResult LoadTable(const char* fileName, std::vector<UserData>& table, TableState& state);
  bool SaveTable(const char* fileName, const std::vector<UserData>& table, TableState& state);
  TableState& StateOf(const std::vector<UserData>& table);
  // Table and position of a combined index; false when out of range.
  bool Locate(int index, std::vector<UserData>*& table, size_t& position);
  bool Locate(int index, const std::vector<UserData>*& table, size_t& position) const;
  const UserData* Entry(int index) const;

  IUserInterface& ui_;
  // The thread that holds the store (none when free) and how many guards it holds; the count
  // is only touched by the holding thread.
  std::atomic<std::thread::id> user_{};
  int useDepth_ = 0;
  std::vector<UserData> memberTable_;
  std::vector<UserData> publicKeyTable_;
  TableState memberState_;
  TableState publicKeyState_;
  std::vector<std::string> foundAuthKeys_;
  std::vector<std::string> foundPublicKeys_;
  std::vector<std::string> foundFolders_;
  std::filesystem::path listFolder_;
  std::filesystem::path keyListFolder_;
  std::string keyName_;
  std::string ownerName_;
  std::string ownerMail_;
  std::filesystem::path keyPairRoot_;
  std::filesystem::path appFolder_;
  std::filesystem::path publicKeyPath_;
  std::filesystem::path privateKeyPath_;
};

}  // namespace sorvane
