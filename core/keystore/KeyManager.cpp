/*
 * Manages a user's key store: the folder of the own key pair, the key list folder and its two
 * recipient tables. Auth keys go into the member table and other public keys into the public-key
 * table, and one index runs across both, member entries first. OpenFolder scans a folder, loads
 * both list files and the personal data. Changes only mark a table as modified, and SaveTables
 * writes the tables back later, keeping aside or refusing to touch files that could not be read.
 * UseGuard lets one thread at a time into the mutating methods, and the same thread may enter
 * again while it already holds the store.
 */
#include "core/keystore/KeyManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/common/SecureBuffer.h"
#include "core/crypto/KeyBlob.h"
#include "core/files/FolderCollector.h"
#include "core/files/SecureDelete.h"
#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/FixedText.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyTag.h"
#include "platform/Clock.h"
#include "platform/CodePage932.h"
#include "platform/FileDescriptor.h"
#include "platform/LittleEndian.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// A list larger than this many entries is not a list file.
constexpr uint64_t kMaxListEntries = 100000;
// "personalinfo.dat" holds two short lines.
constexpr uint64_t kMaxPersonalInfoSize = 64 * 1024;

// Only "/" counts as a separator, so a name without one is taken as a key name and never as a
// relative path.
bool HasSeparator(const std::string& text) { return text.find('/') != std::string::npos; }

// A folder path without a trailing separator (so that filename() names the folder).
fs::path WithoutTrailingSeparator(fs::path folder) {
  // Trailing "/" characters are removed, but a lone "/" is kept, so the root path stays valid.
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

}  // namespace

CKeyManager::CKeyManager(IUserInterface& ui) : ui_(ui) {}

// ---------------------------------------------------------------------------- configuration

CKeyManager::UseGuard::UseGuard(CKeyManager& store) : store_(store) {
  // The first guard on a thread stores that thread's id. A nested guard on the same thread sees
  // its own id in expected and only raises the depth.
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  // Another thread holding the store makes the exchange fail with a different id in expected, and
  // KeyStoreInUse is thrown before the depth changes.
  if (!store_.user_.compare_exchange_strong(expected, self, std::memory_order_acquire) &&
      expected != self) {
    throw KeyStoreInUse();
  }
  ++store_.useDepth_;
}

CKeyManager::UseGuard::~UseGuard() {
  // The owner id is released only when the outermost guard ends. The release order makes the
  // owner's writes visible to the next thread that acquires the store.
  if (--store_.useDepth_ == 0) store_.user_.store(std::thread::id{}, std::memory_order_release);
}

void CKeyManager::SetApplicationFolder(const fs::path& folder) {
  UseGuard use(*this);
  appFolder_ = folder;
}

void CKeyManager::SetKeyPairRoot(const fs::path& folder) {
  UseGuard use(*this);
  keyPairRoot_ = folder;
}

fs::path CKeyManager::KeyPairRoot() const {
  // Without its own key pair root, key pairs live in the application folder.
  return keyPairRoot_.empty() ? appFolder_ : keyPairRoot_;
}

void CKeyManager::SetOwnKeyFiles(const fs::path& publicKey, const fs::path& privateKey) {
  UseGuard use(*this);
  publicKeyPath_ = publicKey;
  privateKeyPath_ = privateKey;
  // The key name is the public key's file name up to its last ".". An empty public key path leaves
  // no key name.
  keyName_ = publicKey.empty() ? std::string() : KeyBaseName(publicKey);
  // Any folder chosen by SelectKeyFolder is dropped, so KeyListFolder builds the folder again from
  // the new key name.
  keyListFolder_.clear();
}

std::string CKeyManager::SelfAuthKeyName() const { return SelfAuthKeyFileName(keyName_); }

fs::path CKeyManager::KeyListFolder() const {
  // A folder chosen by SelectKeyFolder comes first. Otherwise the folder is KeyList_<key name>
  // under the key pair root, or empty when either of those is unknown.
  if (!keyListFolder_.empty()) return keyListFolder_;
  if (keyName_.empty() || KeyPairRoot().empty()) return fs::path();
  return KeyPairRoot() / KeyListFolderName(keyName_);
}

fs::path CKeyManager::AuthHistoryPath() const {
  const fs::path folder = KeyListFolder();
  return folder.empty() ? fs::path() : folder / keyfile::kAuthHistoryFile;
}

// ------------------------------------------------------------------------------------ tables

CKeyManager::ListLoadResult CKeyManager::LoadListFile(const fs::path& file,
                                                      std::vector<UserData>& table, int* error) {
  table.clear();
  if (error != nullptr) *error = 0;
  auto unreadable = [&](int code) {
    if (error != nullptr) *error = code;
    return kListUnreadable;
  };
  // A list that is not there is an empty list; one that is there but cannot be read is not.
  struct stat info {};
  // Only "not there" counts as an empty list, returned as kListCannotOpen. Any other stat error
  // makes the list unreadable and keeps its errno.
  if (::stat(file.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kListCannotOpen : unreadable(errno);
  }
  // A folder at the list's path gets EISDIR, and any other non-regular file gets EINVAL.
  if (!S_ISREG(info.st_mode)) return unreadable(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return unreadable(errno);
  if (::fstat(fd.get(), &info) != 0) return unreadable(errno);
  // The size comes from fstat on the open descriptor, so it describes the file that is then read.
  const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  // A file larger than the largest list is damaged whatever it holds: nothing of it is read.
  if (size > keyfile::kListCountSize + kMaxListEntries * UserData::kStoredSize) return kListDamaged;
  // At most 4 + 100000 × 447 = 44,700,004 bytes reach this point, because anything larger was
  // already returned as damaged.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(errno);
    // The file got shorter between fstat and the end of reading, so fewer bytes exist than were
    // expected.
    if (n == 0) return kListDamaged;  // shorter than it said a moment ago
    done += static_cast<size_t>(n);
  }
  // Parsing checks only the bytes that were read, so a file that grows during the read is judged
  // by its size at the time of fstat.
  return ParseListFile(bytes.data(), bytes.size(), table);
}

CKeyManager::ListLoadResult CKeyManager::ParseListFile(const uint8_t* data, size_t size,
                                                       std::vector<UserData>& table) {
  table.clear();
  if (size < keyfile::kListCountSize) return kListDamaged;
  // The count is signed, and a negative count marks the file as damaged.
  const int32_t count = LoadI32(data);
  // The count must describe exactly what the file holds: a negative count, one larger than
  // the file, or bytes beyond the last entry mark a damaged file, and nothing of it is taken.
  if (count < 0 || static_cast<uint64_t>(count) > kMaxListEntries) return kListDamaged;
  // Example: a count of 2 requires exactly 4 + 2 × 447 = 898 bytes. A file with 899 or 897 bytes
  // is damaged.
  if (keyfile::kListCountSize + static_cast<uint64_t>(count) * UserData::kStoredSize != size) {
    return kListDamaged;
  }
  std::vector<UserData> loaded;
  loaded.reserve(static_cast<size_t>(count));
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    loaded.push_back(
        UserData::LoadStored(data + keyfile::kListCountSize + i * UserData::kStoredSize));
  }
  // Entries are parsed into a separate vector and swapped in, so a failure never leaves a
  // half-filled table.
  table.swap(loaded);
  return kListLoaded;
}

std::vector<uint8_t> CKeyManager::ListFileBytes(const std::vector<UserData>& table) {
  // The layout is the one ParseListFile expects: a signed count, then kStoredSize bytes for each
  // entry.
  std::vector<uint8_t> bytes(keyfile::kListCountSize + table.size() * UserData::kStoredSize);
  StoreI32(bytes.data(), static_cast<int32_t>(table.size()));
  // Store writes a full kSize record, and only its first kStoredSize bytes go into the file.
  uint8_t record[UserData::kSize];
  for (size_t i = 0; i < table.size(); ++i) {
    table[i].Store(record);
    std::copy(record, record + UserData::kStoredSize,
              bytes.begin() +
                  static_cast<std::ptrdiff_t>(keyfile::kListCountSize + i * UserData::kStoredSize));
  }
  return bytes;
}

bool CKeyManager::SaveListFile(const fs::path& file, const std::vector<UserData>& table) {
  std::error_code ec;
  // An empty table removes the file, and LoadListFile treats a missing file as an empty list
  // again. A file that is already missing still counts as success.
  if (table.empty()) {
    fs::remove(file, ec);
    return !ec;
  }
  return ReplaceSmallFile(file, ListFileBytes(table));
}

CKeyManager::TableState& CKeyManager::StateOf(const std::vector<UserData>& table) {
  // Any table other than memberTable_ is given the public-key state.
  return &table == &memberTable_ ? memberState_ : publicKeyState_;
}

CKeyManager::ListLoadResult CKeyManager::LoadTable(const char* fileName,
                                                   std::vector<UserData>& table,
                                                   TableState& state) {
  // The state is reset first, so the unreadable and damaged marks always describe the last load
  // attempt.
  state = TableState();
  if (listFolder_.empty()) {
    table.clear();
    return kListCannotOpen;
  }
  // The errno of an unreadable list is stored in state.unreadable, which later blocks SaveTable
  // and is reported by FirstUnreadableList.
  const ListLoadResult result = LoadListFile(listFolder_ / fileName, table, &state.unreadable);
  state.damaged = result == kListDamaged;
  return result;
}

bool CKeyManager::SaveTable(const char* fileName, const std::vector<UserData>& table,
                            TableState& state) {
  // The file name is joined to the folder that was loaded, so saving before OpenFolder writes
  // nothing.
  if (listFolder_.empty()) return false;
  const fs::path file = listFolder_ / fileName;
  // Nothing was read from a file we may not read: writing the empty table would drop every
  // entry it holds (the self auth key among them).
  if (state.unreadable != 0) return false;
  // Example: after a damaged load and no changes, the save returns true and leaves the file alone.
  // After a change, the file becomes "<name>.damaged" and the new table is written in its place.
  if (state.damaged) {
    // Nothing was read from the damaged file: leave it alone until the table changes, and
    // then keep it aside rather than destroy it.
    if (!state.modified) return true;
    // If the damaged file cannot be set aside, the table is not written, so the only copy of the
    // old data survives.
    if (!KeepDamagedFile(file)) return false;
    state.damaged = false;
  }
  if (!SaveListFile(file, table)) return false;
  state.modified = false;
  return true;
}

std::optional<CKeyManager::UnreadableList> CKeyManager::FirstUnreadableList() const {
  // Only the first unreadable list is reported, and the member list is checked before the
  // public-key list.
  if (memberState_.unreadable != 0) {
    return UnreadableList{listFolder_ / keyfile::kMemberListFile, memberState_.unreadable};
  }
  if (publicKeyState_.unreadable != 0) {
    return UnreadableList{listFolder_ / keyfile::kPublicKeyListFile, publicKeyState_.unreadable};
  }
  return std::nullopt;
}

CKeyManager::ListLoadResult CKeyManager::LoadMemberTable() {
  UseGuard use(*this);
  return LoadTable(keyfile::kMemberListFile, memberTable_, memberState_);
}

CKeyManager::ListLoadResult CKeyManager::LoadPublicKeyTable() {
  UseGuard use(*this);
  return LoadTable(keyfile::kPublicKeyListFile, publicKeyTable_, publicKeyState_);
}

// Returns 0, 1 or 2. Both tables are saved even when the first one fails.
int CKeyManager::SaveTables() {
  UseGuard use(*this);
  int failures = 0;
  if (!SaveTable(keyfile::kMemberListFile, memberTable_, memberState_)) ++failures;
  if (!SaveTable(keyfile::kPublicKeyListFile, publicKeyTable_, publicKeyState_)) ++failures;
  return failures;
}

bool CKeyManager::Locate(int index, std::vector<UserData>*& table, size_t& position) {
  const std::vector<UserData>* constTable = nullptr;
  // The const overload does the index search. Its pointer is then mapped back to the matching
  // non-const member so that the caller can change the table.
  if (!static_cast<const CKeyManager*>(this)->Locate(index, constTable, position)) return false;
  table = constTable == &memberTable_ ? &memberTable_ : &publicKeyTable_;
  return true;
}

bool CKeyManager::Locate(int index, const std::vector<UserData>*& table, size_t& position) const {
  if (index < 0) return false;
  const size_t i = static_cast<size_t>(index);
  if (i < memberTable_.size()) {
    table = &memberTable_;
    position = i;
    return true;
  }
  // i is at least the member count here, so the subtraction cannot wrap around. Index m + k
  // selects entry k of the public-key table.
  if (i - memberTable_.size() < publicKeyTable_.size()) {
    table = &publicKeyTable_;
    position = i - memberTable_.size();
    return true;
  }
  return false;
}

const UserData* CKeyManager::Entry(int index) const {
  const std::vector<UserData>* table = nullptr;
  size_t position = 0;
  return Locate(index, table, position) ? &(*table)[position] : nullptr;
}

std::optional<UserData> CKeyManager::GetEntry(int index) const {
  const UserData* e = Entry(index);
  if (!e) return std::nullopt;
  return *e;
}

std::string CKeyManager::GetName(int index) const {
  const UserData* e = Entry(index);
  return e ? e->name : std::string();
}

std::string CKeyManager::GetMail(int index) const {
  const UserData* e = Entry(index);
  return e ? e->mail : std::string();
}

std::string CKeyManager::GetKeyFileName(int index) const {
  const UserData* e = Entry(index);
  return e ? e->keyFileName : std::string();
}

SYSTEMTIME CKeyManager::GetExpiry(int index) const {
  const UserData* e = Entry(index);
  return e ? e->expiry : SYSTEMTIME();
}

SYSTEMTIME CKeyManager::GetUpdateTime(int index) const {
  const UserData* e = Entry(index);
  return e ? e->updateTime : SYSTEMTIME();
}

SYSTEMTIME CKeyManager::GetLastUse(int index) const {
  const UserData* e = Entry(index);
  return e ? e->lastUse : SYSTEMTIME();
}

int CKeyManager::GetIssuerCode(int index) const {
  const UserData* e = Entry(index);
  return e ? e->issuerCode : 0;
}

fs::path CKeyManager::GetKeyFilePath(int index) const {
  const UserData* e = Entry(index);
  if (!e || listFolder_.empty()) return fs::path();
  return listFolder_ / e->keyFileName;
}

int CKeyManager::FindByKeyFileName(const std::string& fileName) const {
  // The comparison is exact and case-sensitive. The first match wins, and member entries come
  // before public-key entries.
  for (int i = 0; i < Count(); ++i) {
    if (Entry(i)->keyFileName == fileName) return i;
  }
  return -1;
}

CKeyManager::RemoveResult CKeyManager::RemoveEntry(int index, bool wipe) {
  UseGuard use(*this);
  std::vector<UserData>* table = nullptr;
  size_t position = 0;
  if (!Locate(index, table, position)) return kRemoveBadIndex;
  bool wiped = true;
  // Without a list folder, the entry is removed but the file is not touched.
  if (wipe && !listFolder_.empty()) {
    const fs::path file = listFolder_ / (*table)[position].keyFileName;
    std::error_code ec;
    // symlink_status lets a dangling link or a link itself be found and wiped without following
    // it.
    if (fs::exists(fs::symlink_status(file, ec))) wiped = WipeFile(file);
  }
  // The entry is removed even when wiping fails. The result only reports whether the wipe worked.
  table->erase(table->begin() + static_cast<std::ptrdiff_t>(position));
  StateOf(*table).modified = true;
  return wiped ? kRemoved : kRemovedWipeFailed;
}

bool CKeyManager::IsSelfAuthKey(int index) const {
  const UserData* e = Entry(index);
  // With no key name, the self auth key's name would be built from an empty string, so no entry is
  // called the self auth key.
  return e && !keyName_.empty() && e->keyFileName == SelfAuthKeyName();
}

bool CKeyManager::IsMakerKey(int index) const {
  const UserData* e = Entry(index);
  return e && e->keyFileName == keyfile::kMakerKeyFileName;
}

// ----------------------------------------------------------------------------- personal data

void CKeyManager::SetOwner(const std::string& name, const std::string& mail) {
  UseGuard use(*this);
  ownerName_ = name;
  ownerMail_ = mail;
}

int CKeyManager::ReadPersonalData() {
  UseGuard use(*this);
  // Personal data lives in the key list folder. Without one, nothing is read and 0 is returned.
  const fs::path folder = KeyListFolder();
  if (folder.empty()) return 0;
  std::vector<uint8_t> bytes;
  if (ReadSmallFile(folder / keyfile::kPersonalInfoFile, kMaxPersonalInfoSize, bytes) !=
      SmallFileRead::Ok) {
    return 0;
  }
  std::string lines[2];
  size_t line = 0;
  // The first two lines are taken and everything after the second "\n" is ignored. "\r" is
  // dropped, so both CRLF and LF endings work.
  for (uint8_t byte : bytes) {
    if (byte == '\n') {
      if (++line == 2) break;
      continue;
    }
    if (byte != '\r') lines[line].push_back(static_cast<char>(byte));
  }
  // The file holds code page 932 text, and the owner fields are kept as UTF-8.
  ownerName_ = Cp932ToUtf8(lines[0]);
  ownerMail_ = Cp932ToUtf8(lines[1]);
  // A file that was read returns 1 even when its lines are empty. The owner fields are then empty
  // too.
  return 1;
}

int CKeyManager::WritePersonalData() {
  UseGuard use(*this);
  if (KeyPairRoot().empty()) return 0;
  const fs::path folder = KeyListFolder();
  if (folder.empty()) return 0;
  // This is the format ReadPersonalData expects: two CRLF-ended lines in code page 932.
  const std::string text = Utf8ToCp932(ownerName_) + "\r\n" + Utf8ToCp932(ownerMail_) + "\r\n";
  return ReplaceSmallFile(folder / keyfile::kPersonalInfoFile,
                          std::vector<uint8_t>(text.begin(), text.end()))
             ? 1
             : 0;
}

// ----------------------------------------------------------------------------------- folders

CKeyManager::SelectResult CKeyManager::SelectKeyFolder(const std::string& nameOrPath) {
  UseGuard use(*this);
  fs::path folder;
  // A path argument names the folder directly, and the key name is taken from the folder's name. A
  // bare name is looked up under the key pair root.
  if (HasSeparator(nameOrPath)) {
    folder = WithoutTrailingSeparator(fs::path(nameOrPath));
    keyName_ = KeyNameOfListFolder(folder.filename().string());
  } else {
    keyName_ = nameOrPath;
    folder = KeyPairRoot() / KeyListFolderName(nameOrPath);
  }
  // This is stored before opening, so KeyListFolder returns this folder from now on, whether it
  // exists or not.
  keyListFolder_ = folder;

  // OpenFolder returns 0 only when the folder could be read and held something besides the lock
  // file.
  if (OpenFolder(folder) == 0) return kFolderOpened;

  // The layout from before key list folders: the self auth key lies in the root folder.
  std::error_code ec;
  // Errors from create_directories are not checked separately. Only the is_directory test
  // afterwards decides the outcome.
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return kFolderCannotCreate;
  listFolder_ = folder;
  // The self auth key is looked for in the root folder, as in the layout from before key list
  // folders. The path has a parent, so AddEntry moves the file into the new folder.
  const fs::path selfAuthKey = KeyPairRoot() / SelfAuthKeyName();
  if (fs::exists(selfAuthKey, ec)) {
    // Only a successful add is saved. A missing self auth key still gives a created but empty
    // folder.
    if (AddEntry(Tr(TextId::SelfEntryName), std::string(), selfAuthKey) == kAddDone) SaveTables();
  }
  // The folder is reopened so that the found-file lists and both tables reflect the moved key and
  // the saved list.
  OpenFolder(folder);
  return kFolderCreated;
}

CKeyManager::ListLock::ListLock(CKeyManager& store) {
  // The lock file goes in the key list folder, or in the open folder when no key list folder is
  // known. With neither, nothing is locked.
  folder_ = store.KeyListFolder();
  if (folder_.empty()) folder_ = store.ListFolder();
  if (folder_.empty()) return;
  // Busy means another holder has the lock. The lock is kept in lock_ for as long as this object
  // lives.
  busy_ = lock_.LockCreating(folder_ / kListLockFile) == CFileLock::Result::Busy;
  // After the lock is taken, the open folder is read again so that the tables match what is on
  // disk while the lock is held.
  if (!busy_ && !store.ListFolder().empty()) store.OpenFolder(store.ListFolder());
}

int CKeyManager::OpenFolder(const fs::path& folder) {
  UseGuard use(*this);
  // Everything that depends on the folder is cleared first, so a failed open leaves empty tables
  // and clean states.
  listFolder_ = WithoutTrailingSeparator(folder);
  foundAuthKeys_.clear();
  foundPublicKeys_.clear();
  foundFolders_.clear();
  memberTable_.clear();
  publicKeyTable_.clear();
  memberState_ = TableState();
  publicKeyState_ = TableState();

  FolderEntries entries;
  // Returns 1 when the folder cannot be read. The tables stay empty and neither list is loaded.
  if (!ReadFolderEntries(listFolder_, entries)) return 1;
  // The lock file alone does not make a folder set up.
  entries.files.erase(std::remove(entries.files.begin(), entries.files.end(), kListLockFile),
                      entries.files.end());
  // A folder that holds only the lock file, or nothing at all, is treated as not set up.
  if (entries.files.empty() && entries.folders.empty()) return 1;

  const fs::path top = KeyListFolder();
  // A subfolder of the key list folder gets a ".." entry for going up. The top folder itself gets
  // none.
  if (!top.empty() &&
      listFolder_.lexically_normal() != WithoutTrailingSeparator(top).lexically_normal()) {
    foundFolders_.push_back(keyfile::kParentFolderMarker);
  }
  for (const std::string& name : entries.folders) foundFolders_.push_back(name);
  // The user's own public key is not a recipient, so it is left out of the found public keys. This
  // comparison is case-sensitive.
  const std::string ownPublicKey = keyName_ + keyfile::kPublicKeyExtension;
  for (const std::string& name : entries.files) {
    // Names starting with "." include the ".moving" temporary files that MoveFileReplacing
    // creates.
    if (name.empty() || name[0] == '.') continue;  // temporary and hidden files
    if (IsAuthKeyFileName(name)) {
      foundAuthKeys_.push_back(name);
    } else if (EndsWithNoCase(name, keyfile::kPublicKeyExtension) && name != ownPublicKey) {
      foundPublicKeys_.push_back(name);
    }
  }
  LoadMemberTable();
  LoadPublicKeyTable();
  ReadPersonalData();
  return 0;
}

std::vector<fs::path> CKeyManager::ListFoldersRecursive() const {
  std::vector<fs::path> folders;
  const fs::path top = KeyListFolder();
  if (top.empty()) return folders;
  std::error_code ec;
  if (!fs::is_directory(top, ec)) return folders;
  // The top folder is listed first, so the searches below check its lists before those of any
  // subfolder.
  folders.push_back(WithoutTrailingSeparator(top));
  CFolderCollector collector;
  std::vector<fs::path> files;
  // The folder list is passed to the collector, which adds the subfolders it finds. The file list
  // is not used.
  collector.Collect(folders.front(), true, files, &folders);
  return folders;
}

std::vector<fs::path> CKeyManager::FoldersHoldingFile(const std::string& fileName) const {
  std::vector<fs::path> holding;
  for (const fs::path& folder : ListFoldersRecursive()) {
    std::error_code ec;
    // A dangling link with this name also counts as holding the file.
    if (fs::exists(fs::symlink_status(folder / fileName, ec))) holding.push_back(folder);
  }
  return holding;
}

// --------------------------------------------------------------------------------- key files

int CKeyManager::CheckKeyPairFiles() const {
  // This returns 0 when either path is unset. Otherwise it returns 1 only when both files pass
  // their size checks.
  if (publicKeyPath_.empty() || privateKeyPath_.empty()) return 0;
  return IsWellFormedPublicKeyFile(publicKeyPath_) && IsWellFormedPrivateKeyFile(privateKeyPath_)
             ? 1
             : 0;
}

std::string CKeyManager::KeyPairProblemText() const {
  // The first file that cannot be opened is reported together with the system's error text. If
  // both can be opened, the pair is reported as damaged.
  for (const fs::path& file : {publicKeyPath_, privateKeyPath_}) {
    if (file.empty()) continue;
    SecureBuffer blob;
    int error = 0;
    if (ReadKeyFileBlob(file, blob, &error) == KeyFileRead::CannotOpen) {
      return TrFormat(TextId::CryptoKeyFileUnreadable, file.string().c_str(), std::strerror(error));
    }
  }
  return Tr(TextId::SelectedKeyPairDamaged);
}

uint64_t CKeyManager::KeyTagFingerprint(const fs::path& file) {
  std::error_code ec;
  // A missing file is reported to the user. The return value 0 also means "no key found".
  if (!fs::is_regular_file(file, ec)) {
    ui_.Error(TrFormat(TextId::KeyTagFileNotFound, file.string().c_str()));
    return 0;
  }
  std::vector<uint8_t> blob;
  // The ending decides the source: a ".vpub" file holds the blob directly, and any other file is
  // read as a container that carries the sender's key.
  if (EndsWithNoCase(file.filename().string(), keyfile::kPublicKeyExtension)) {
    if (!ReadPublicKeyBlob(file, blob)) return 0;
  } else {
    std::vector<uint8_t> image;
    switch (ReadContainerSenderKey(file, image)) {
      case SenderKeyRead::CannotOpen:
        ui_.Error(TrFormat(TextId::KeyTagFileNotFound, file.string().c_str()));
        return 0;
      case SenderKeyRead::NotFound:
        return 0;
      case SenderKeyRead::Ok:
        break;
    }
    // The image starts with the 4-byte length word, which the fingerprint does not include.
    blob.assign(image.begin() + keyfile::kLengthFieldSize, image.end());
  }
  // Calls the free function of the same name. The qualified name prevents this member from calling
  // itself.
  return ::sorvane::KeyTagFingerprint(blob.data(), blob.size());
}

int CKeyManager::ListKeyFiles(const std::string& keyName, std::vector<fs::path>& out) const {
  out.clear();
  FolderEntries entries;
  // Only the application folder is scanned, not the key list folder.
  if (appFolder_.empty() || !ReadFolderEntries(appFolder_, entries)) return 0;
  // The first pass takes auth keys certifying keyName, that is names starting "keyName))". This
  // prefix test is case-sensitive, while the ".vpub" ending is checked without case.
  const std::string prefix = keyName + keyfile::kAuthNameSeparator;
  for (const std::string& name : entries.files) {
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        EndsWithNoCase(name, keyfile::kPublicKeyExtension)) {
      out.push_back(appFolder_ / name);
    }
  }
  // The second pass adds plain public keys: no "-auth" anywhere in the name, and not the user's
  // own public key in any case.
  const std::string ownPublicKey = AsciiLower(keyName + keyfile::kPublicKeyExtension);
  for (const std::string& name : entries.files) {
    const std::string lower = AsciiLower(name);
    if (!EndsWithNoCase(name, keyfile::kPublicKeyExtension)) continue;
    if (lower.find(keyfile::kAuthKeyMarker) != std::string::npos) continue;
    if (lower == ownPublicKey) continue;
    const fs::path path = appFolder_ / name;
    // A name that both passes match is listed only once.
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  }
  return static_cast<int>(out.size());
}

// ------------------------------------------------------------------------- recipient entries

CKeyManager::AddResult CKeyManager::AddEntry(const std::string& name, const std::string& mail,
                                             const fs::path& keyFile) {
  UseGuard use(*this);
  // Lengths are measured in code page 932 bytes, the encoding of the list file, and not in UTF-8
  // bytes.
  const std::string fileName = keyFile.filename().string();
  // A key file name must keep its terminating zero inside the 128-byte field.
  if (Cp932Length(name) > UserData::kMaxNameBytes || Cp932Length(mail) > UserData::kMaxMailBytes ||
      fileName.empty() || Cp932Length(fileName) > UserData::kMaxKeyFileNameBytes) {
    return kAddRefused;
  }
  if (listFolder_.empty()) return kAddRefused;

  // The entry names the file as it reads back from the list file; a name that code page 932
  // cannot hold is given the replaced name on disk too, so that entry and file stay together.
  const std::string storedName = Cp932RoundTrip(fileName);
  // Example: a UTF-8 name with a character that code page 932 cannot hold becomes the name that
  // reads back from the list file, and the file is moved to that name too.
  const fs::path target = listFolder_ / storedName;
  // A bare file name means a file that is already inside the open list folder.
  const fs::path source = keyFile.has_parent_path() ? keyFile : listFolder_ / fileName;
  if (source != target) {
    std::error_code ec;
    // A given path is always moved. A bare name is moved only when it exists in the folder. When
    // it is missing, the is_regular_file test below refuses it.
    if (fs::exists(source, ec) || keyFile.has_parent_path()) {
      if (!MoveFileReplacing(source, target)) return kAddMoveFailed;
    }
  }

  UserData entry;
  entry.name = Cp932RoundTrip(name);
  entry.mail = Cp932RoundTrip(mail);
  entry.keyFileName = storedName;

  std::error_code ec;
  // The move may have happened before this refusal, so the file can already be in the list folder
  // without an entry.
  if (!fs::is_regular_file(target, ec)) return kAddRefused;
  // If the write time cannot be read, updateTime keeps its default value.
  if (const auto written = LastWriteTime(target)) entry.updateTime = SystemTimeFromTimeT(*written);

  // An auth key's issuer code and expiry are read from its encrypted record using the own private
  // key. If that fails, no entry is added.
  if (entry.IsAuthKey()) {
    AuthRecord record;
    if (ReadAuthRecord(ui_, target, privateKeyPath_, record) != kAuthRecordRead)
      return kAddRecordUnreadable;
    entry.issuerCode = record.issuerCode;
    entry.expiry = record.expiry;
  }
  // A key tag of 0 means no key could be read from the file. The entry is still added.
  entry.keyTag = KeyTagFingerprint(target);
  AppendEntry(entry);
  return kAddDone;
}

CKeyManager::AddResult CKeyManager::ChangeEntry(int index, const std::string& name,
                                                const std::string& mail, const fs::path& keyFile) {
  UseGuard use(*this);
  std::vector<UserData>* oldTable = nullptr;
  size_t oldPosition = 0;
  // The entry is located before AddEntry runs. AddEntry only appends, so the old table and
  // position still name the same entry afterwards.
  if (!Locate(index, oldTable, oldPosition)) return kAddRefused;
  // The last-use time is saved before the change and copied onto the new entry, so editing an
  // entry does not reset it.
  const SYSTEMTIME lastUse = (*oldTable)[oldPosition].lastUse;
  // AddEntry appends the new entry to the end of the table that matches its kind. The lines below
  // take it from there.
  const AddResult result = AddEntry(name, mail, keyFile);
  if (result != kAddDone) return result;

  // This has to pick the table AddEntry appended to, so the file name is round-tripped the same
  // way before the test.
  std::vector<UserData>& newTable = IsAuthKeyFileName(Cp932RoundTrip(keyFile.filename().string()))
                                        ? memberTable_
                                        : publicKeyTable_;
  UserData added = newTable.back();
  added.lastUse = lastUse;
  newTable.pop_back();
  // Within the same table, the entry is replaced where it was, so its index does not change.
  // Across tables, the old entry is removed and the new one goes to the end of the other table.
  if (&newTable == oldTable) {
    (*oldTable)[oldPosition] = added;
  } else {
    oldTable->erase(oldTable->begin() + static_cast<std::ptrdiff_t>(oldPosition));
    newTable.push_back(added);
  }
  // Both tables are marked, and they may be the same one, so SaveTables writes whichever table
  // changed.
  StateOf(*oldTable).modified = true;
  StateOf(newTable).modified = true;
  return kAddDone;
}

void CKeyManager::AppendEntry(const UserData& entry) {
  UseGuard use(*this);
  // The table follows the entry's own kind: auth keys go into the member table and all other keys
  // into the public-key table.
  std::vector<UserData>& table = entry.IsAuthKey() ? memberTable_ : publicKeyTable_;
  table.push_back(entry);
  StateOf(table).modified = true;
}

void CKeyManager::MarkUsed(const std::vector<fs::path>& keyFiles) {
  UseGuard use(*this);
  // One time stamp is used for all files passed in the same call.
  const SYSTEMTIME now = CurrentClock().LocalNow();
  for (const fs::path& file : keyFiles) {
    const int index = FindByKeyFileName(file.filename().string());
    std::vector<UserData>* table = nullptr;
    size_t position = 0;
    // Files without an entry are skipped. Only entries that were found are changed.
    if (index < 0 || !Locate(index, table, position)) continue;
    (*table)[position].lastUse = now;
    StateOf(*table).modified = true;
  }
  // The save runs even when no entry matched. SaveTable then leaves a damaged file alone and does
  // not write an unreadable one.
  SaveTables();
}

std::vector<std::string> CKeyManager::UnregisteredKeyFiles() const {
  std::vector<std::string> unregistered;
  // The found lists come from the last OpenFolder. A file counts as registered when its exact name
  // appears in either table.
  auto consider = [&](const std::string& name) {
    if (FindByKeyFileName(name) < 0) unregistered.push_back(name);
  };
  for (const std::string& name : foundAuthKeys_) consider(name);
  for (const std::string& name : foundPublicKeys_) consider(name);
  return unregistered;
}

CKeyManager::Registration CKeyManager::IsRegistered(const fs::path& keyFile) {
  Registration registration;
  std::error_code ec;
  if (!fs::is_regular_file(keyFile, ec)) {
    ui_.Error(TrFormat(TextId::KeyTagFileNotFound, keyFile.string().c_str()));
    return registration;
  }
  // Only the low 32 bits of the fingerprint are compared. A tag of 0 cannot be matched, because it
  // means no key was found.
  const uint32_t tag = static_cast<uint32_t>(KeyTagFingerprint(keyFile));
  if (tag == 0) return registration;  // no key in the file
  return FindRegisteredKeyTag(tag);
}

CKeyManager::Registration CKeyManager::FindRegisteredKeyTag(uint32_t keyTagLow) const {
  Registration registration;
  // The first match wins, taken in folder order with the top folder first.
  for (const fs::path& folder : ListFoldersRecursive()) {
    // In each folder, the member list is searched before the public-key list, and authKey records
    // which list matched.
    for (const bool member : {true, false}) {
      std::vector<UserData> table;
      // The load result is ignored. A list that is missing, unreadable or damaged leaves an empty
      // table and simply has no match.
      LoadListFile(folder / (member ? keyfile::kMemberListFile : keyfile::kPublicKeyListFile),
                   table);
      for (const UserData& entry : table) {
        if (entry.KeyTagLow() != keyTagLow) continue;
        registration.found = true;
        registration.name = entry.name;
        registration.folder = folder;
        registration.authKey = member;
        registration.keyFileName = entry.keyFileName;
        return registration;
      }
    }
  }
  return registration;
}

}  // namespace sorvane
