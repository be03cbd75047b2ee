/*
 * CRecipientDirectory finds recipients through the key manager keys_. Find matches a name or
 * key-file name in the list files of every folder, and Resolve takes an existing file path as it
 * stands. SelfAuthKey and Members build recipients from the loaded list. AddresseeMails picks the
 * addresses to mail, and MarkUsed hands top-folder key files back to keys_.
 */
#include "usecases/Recipients.h"

#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyManager.h"
#include "platform/PathQueries.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

Recipient Recipient::FromKeyFile(const fs::path& keyFile) {
  // Only the key file is set, so listed stays false and the name and mail stay empty.
  Recipient r;
  r.keyFile = keyFile;
  return r;
}

RecipientLookup CRecipientDirectory::Find(const std::string& wanted) const {
  std::vector<Recipient> found;
  const std::vector<fs::path> folders = keys_.ListFoldersRecursive();
  for (size_t f = 0; f < folders.size(); ++f) {
    // Both list files are searched in every folder, so an entry present in both yields two matches
    // and the result is Ambiguous.
    for (const char* listFile : {keyfile::kMemberListFile, keyfile::kPublicKeyListFile}) {
      std::vector<UserData> table;
      // A list file that cannot be loaded is skipped without a report.
      if (CKeyManager::LoadListFile(folders[f] / listFile, table) != CKeyManager::kListLoaded) {
        continue;
      }
      for (const UserData& entry : table) {
        // The match is exact and case-sensitive, on either the entry's name or its key-file name.
        if (entry.name != wanted && entry.keyFileName != wanted) continue;
        Recipient r;
        r.keyFile = folders[f] / entry.keyFileName;
        r.listed = true;
        r.name = entry.name;
        r.mail = entry.mail;
        // Only matches from the first folder of ListFoldersRecursive count as top-folder ones.
        r.inTopFolder = f == 0;
        found.push_back(r);
      }
    }
  }
  RecipientLookup lookup;
  // One match gives Found; two give Ambiguous with both key files as candidates, in folder order,
  // and the recipient left at its default.
  if (found.empty()) {
    lookup.status = RecipientLookup::Status::Unknown;
  } else if (found.size() > 1) {
    lookup.status = RecipientLookup::Status::Ambiguous;
    for (const Recipient& r : found) lookup.candidates.push_back(r.keyFile);
  } else {
    lookup.status = RecipientLookup::Status::Found;
    lookup.recipient = found.front();
  }
  return lookup;
}

RecipientLookup CRecipientDirectory::Resolve(const std::string& nameOrKeyFile) const {
  // An existing regular file wins over a list entry of the same name.
  if (!IsRegularFile(nameOrKeyFile)) return Find(nameOrKeyFile);
  RecipientLookup lookup;
  lookup.status = RecipientLookup::Status::Found;
  lookup.recipient = Recipient::FromKeyFile(fs::path(nameOrKeyFile));
  return lookup;
}

std::optional<Recipient> CRecipientDirectory::SelfAuthKey() const {
  // The first self-auth entry whose file exists is used. Otherwise the key list folder's self-auth
  // file is used when there is a key name, but it comes back unlisted and without mail.
  for (int i = 0; i < keys_.Count(); ++i) {
    if (!keys_.IsSelfAuthKey(i)) continue;
    const fs::path file = keys_.GetKeyFilePath(i);
    if (!IsRegularFile(file)) continue;
    Recipient r;
    r.keyFile = file;
    r.listed = true;
    r.name = keys_.GetName(i);
    r.mail = keys_.GetMail(i);
    r.inTopFolder = true;
    return r;
  }
  const fs::path file = keys_.KeyListFolder() / keys_.SelfAuthKeyName();
  if (keys_.KeyName().empty() || !IsRegularFile(file)) return std::nullopt;
  return Recipient::FromKeyFile(file);
}

std::vector<Recipient> CRecipientDirectory::Members(const std::vector<int>& memberIndexes) const {
  std::vector<Recipient> members;
  for (const int index : memberIndexes) {
    // Indexes outside the member range are skipped without a report, and repeated indexes give
    // repeated recipients.
    if (index < 0 || index >= keys_.MemberCount()) continue;
    const fs::path file = keys_.GetKeyFilePath(index);
    if (file.empty()) continue;
    Recipient r;
    r.keyFile = file;
    r.listed = true;
    r.name = keys_.GetName(index);
    r.mail = keys_.GetMail(index);
    r.inTopFolder = true;
    members.push_back(r);
  }
  return members;
}

std::vector<std::string> CRecipientDirectory::AddresseeMails(
    const std::vector<Recipient>& recipients) const {
  std::vector<std::string> mails;
  for (const Recipient& r : recipients) {
    // Unlisted recipients, recipients without mail and the owner's own address are left out;
    // duplicate addresses are kept.
    if (r.listed && !r.mail.empty() && r.mail != keys_.OwnerMail()) mails.push_back(r.mail);
  }
  return mails;
}

void CRecipientDirectory::MarkUsed(const std::vector<Recipient>& recipients) {
  std::vector<fs::path> used;
  for (const Recipient& r : recipients) {
    if (r.inTopFolder) used.push_back(r.keyFile);
  }
  // MarkUsed on keys_ is called only when at least one top-folder recipient is present.
  if (!used.empty()) keys_.MarkUsed(used);
}

}  // namespace sorvane::usecases
