/*
 * Matches a decrypted container's sender against the recipient lists of the selected key pair and,
 * on request, brings a registered correspondent up to date. IsSelf screens out the user's own key
 * first. FindSender then scans every list folder by the low key tag, checking the registered key
 * file against the carried key when there is one. MatchSender weighs the entry found by two
 * comparisons: name and address in sender-block form, and the digest in the auth record.
 * UpdateSender reuses FindSender and writes a reverse auth key through the authenticator. When
 * name or address differ, RefreshEntry rewrites the list file under the lists' lock.
 */
#include "core/container/KeyStoreSenderDirectory.h"

#include <algorithm>
#include <system_error>

#include "core/common/SecureBuffer.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/KeyIdentityDigest.h"
#include "core/keystore/KeyManager.h"
#include "core/keystore/KeyTag.h"
#include "platform/LittleEndian.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

const char* TableFileFor(bool authKey) {
  return authKey ? keyfile::kMemberListFile : keyfile::kPublicKeyListFile;
}

// The blob of a public-key file image (u32 L, L bytes); empty when the length does not fit.
std::vector<uint8_t> BlobOfImage(const std::vector<uint8_t>& image) {
  // Example: an image of 4 + 132 bytes whose length field reads 132 yields the 132 bytes; a field
  // of 131, or one extra byte, yields nothing.
  if (image.size() < 4) return {};
  const uint64_t length = LoadU32(image.data());
  if (length == 0 || length != image.size() - 4) return {};
  return std::vector<uint8_t>(image.begin() + 4, image.end());
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

// A name and an address as a sender block holds them.
SenderIdentity AsSenderBlock(const std::string& name, const std::string& mail) {
  // Encoding and decoding passes both strings through the sender block's format, so they come back
  // cut to what the block can hold, and both sides of a comparison are cut alike.
  SenderIdentity identity;
  identity.name = name;
  identity.mail = mail;
  const auto plain = identity.Encode();
  return SenderIdentity::Decode(plain.data());
}

}  // namespace

bool CKeyStoreSenderDirectory::IsSelf(const ContainerSender& sender) const {
  std::vector<uint8_t> own;
  if (!ReadPublicKeyBlob(keys_.PublicKeyPath(), own) || own.empty()) return false;
  // The tag check is cheap and rules out most senders, but a matching tag alone does not prove the
  // key is the same.
  if (SenderKeyTag(own.data(), own.size()) != sender.keyTag) return false;
  // Without the sender's key in the container the tag is all there is to go by.
  return sender.publicKeyFile.empty() || BlobOfImage(sender.publicKeyFile) == own;
}

std::optional<CKeyStoreSenderDirectory::Known> CKeyStoreSenderDirectory::FindSender(
    const ContainerSender& sender) const {
  // The user's own key is never looked up, so no self entry is offered for update.
  if (IsSelf(sender)) return std::nullopt;
  const std::vector<uint8_t> senderBlob = BlobOfImage(sender.publicKeyFile);
  // With a carried key file, an entry counts only if its registered file holds the same blob; a
  // malformed image leaves senderBlob empty, and then every entry is rejected.
  const bool verify = !sender.publicKeyFile.empty();
  for (const fs::path& folder : keys_.ListFoldersRecursive()) {
    for (const bool member : {true, false}) {
      std::vector<UserData> table;
      CKeyManager::LoadListFile(folder / TableFileFor(member), table);
      for (const UserData& entry : table) {
        // KeyTagLow is compared with the slot's tag, and the first entry that passes wins.
        if (entry.KeyTagLow() != sender.keyTag) continue;
        if (verify) {
          std::vector<uint8_t> blob;
          if (senderBlob.empty() || !ReadPublicKeyBlob(folder / entry.keyFileName, blob) ||
              blob != senderBlob)
            continue;  // another key with the same tag
        }
        return Known{folder, member, entry};
      }
    }
  }
  return std::nullopt;
}

bool CKeyStoreSenderDirectory::NameOrMailDiffer(const ContainerSender& sender,
                                                const UserData& entry) const {
  // Without a sender block there is nothing carried to compare, so name and address count as
  // equal.
  if (!sender.hasSenderBlock) return false;
  const SenderIdentity stored = AsSenderBlock(entry.name, entry.mail);
  const SenderIdentity carried = AsSenderBlock(sender.name, sender.mail);
  return stored.name != carried.name || stored.mail != carried.mail;
}

bool CKeyStoreSenderDirectory::DigestDiffers(const ContainerSender& sender,
                                             const Known& known) const {
  if (!known.authKey) return false;  // a plain public key carries no digest
  AuthRecord record;
  if (ReadAuthRecord(keys_.UserInterface(), known.folder / known.entry.keyFileName,
                     keys_.PrivateKeyPath(), record) != kAuthRecordRead)
    return false;  // nothing to compare with
  // The whole record digest is compared with the sender digest's leading bytes; a record that
  // cannot be opened counts as no difference.
  return !std::equal(record.digest.begin(), record.digest.end(), sender.digest.bytes.begin());
}

ISenderDirectory::Match CKeyStoreSenderDirectory::MatchSender(const ContainerSender& sender) {
  // A sender who is the user matches as Same, an unregistered one is Unknown, and either
  // difference makes Differs.
  if (IsSelf(sender)) return Match::Same;
  const std::optional<Known> known = FindSender(sender);
  if (!known) return Match::Unknown;
  if (NameOrMailDiffer(sender, known->entry) || DigestDiffers(sender, *known))
    return Match::Differs;
  return Match::Same;
}

bool CKeyStoreSenderDirectory::RefreshEntry(const ContainerSender& sender, const Known& known) {
  // Load, change and save under the lists' lock, so that no change another run saves
  // meanwhile is lost.
  const CKeyManager::ListLock lock(keys_);
  // Another run holds the lock, so the folder is reported and the file is left untouched.
  if (lock.Busy()) {
    keys_.UserInterface().Error(
        TrFormat(TextId::RecipientListBusy, lock.Folder().string().c_str()));
    return false;
  }
  const fs::path listFile = known.folder / TableFileFor(known.authKey);
  std::vector<UserData> table;
  // The list is read again from disk under the lock, not taken from known.entry, so entries saved
  // since FindSender survive the rewrite.
  if (CKeyManager::LoadListFile(listFile, table) != CKeyManager::kListLoaded) {
    keys_.UserInterface().Error(TrFormat(TextId::CannotOpenFile, listFile.string().c_str()));
    return false;
  }
  bool changed = false;
  for (UserData& entry : table) {
    // The entry is found again by file name and low tag; only the first such entry is changed.
    if (entry.keyFileName != known.entry.keyFileName ||
        entry.KeyTagLow() != known.entry.KeyTagLow())
      continue;
    entry.name = sender.name;
    entry.mail = sender.mail;
    changed = true;
    break;
  }
  if (!changed) return true;  // the entry went away meanwhile
  if (!CKeyManager::SaveListFile(listFile, table)) {
    keys_.UserInterface().Error(
        TrFormat(TextId::RecipientListNotSaved, known.folder.string().c_str()));
    return false;
  }
  // The key store's own copy of the open folder's tables follows the file.
  if (!keys_.ListFolder().empty() && SameFolder(keys_.ListFolder(), known.folder)) {
    if (known.authKey)
      keys_.LoadMemberTable();
    else
      keys_.LoadPublicKeyTable();
  }
  return true;
}

int CKeyStoreSenderDirectory::UpdateSender(const ContainerSender& sender) {
  const std::optional<Known> known = FindSender(sender);
  if (!known) return kNothingDone;

  // Without the own identity digest nothing is written, and the update ends with kPrivateKeyError.
  const std::optional<KeyIdentityDigest> own =
      KeyIdentityDigest::FromPrivateKeyFile(keys_.PrivateKeyPath());
  if (!own) return kPrivateKeyError;
  // The value holds the own digest, then the sender digest, then zero bytes to the end; the
  // static_assert guarantees at least one trailing zero.
  uint8_t value[CKeyAuthenticator::kReverseValueSize] = {};
  std::copy(own->bytes.begin(), own->bytes.end(), value);
  std::copy(sender.digest.bytes.begin(), sender.digest.bytes.end(),
            value + KeyIdentityDigest::kSize);
  static_assert(2 * KeyIdentityDigest::kSize < CKeyAuthenticator::kReverseValueSize,
                "the value ends in a zero");

  // The correspondent's public key: the one the container carries (FindSender checked that the
  // registered key file holds the same), else the registered key file.
  const fs::path source =
      sender.publicKeyFile.empty() ? known->folder / known->entry.keyFileName : sender.container;
  CKeyAuthenticator authenticator(keys_, keys_.UserInterface());
  const fs::path target =
      sender.publicKeyFile.empty()
          ? authenticator.AuthKeyPathFor(source)
          : authenticator.AuthKeyPathFor(source.parent_path() /
                                         CKeyAuthenticator::ReverseTemporaryKeyName(value));
  fs::path written;
  const CKeyAuthenticator::ReverseResult made = authenticator.MakeReverseAuthKey(
      source, keys_.OwnerName(), keys_.OwnerMail(), value, &written);
  // The value holds both digests and is wiped as soon as the authenticator returns.
  SecureWipe(value, sizeof value);
  bool updated = false;
  switch (made) {
    case CKeyAuthenticator::kReverseWritten:
      updated = true;
      break;
    // An auth key that exists already is left as it is and does not count as an update.
    case CKeyAuthenticator::kReverseTargetExists:
      break;
    case CKeyAuthenticator::kReverseSourceUnreadable:
    case CKeyAuthenticator::kReverseEncryptFailed:
      return kListedKeyError;
    case CKeyAuthenticator::kReverseOwnKeyUnreadable:
      return kOwnKeyError;
    // This failure is reported here, so the caller gets kNothingDone instead of an error code it
    // would report again.
    case CKeyAuthenticator::kReverseCannotCreate:
      keys_.UserInterface().Error(TrFormat(TextId::AuthKeyCreateFailed, target.string().c_str()));
      return kNothingDone;
  }

  // The list entry is refreshed even when the auth key existed already; a failed refresh has been
  // reported, so the result is kNothingDone.
  if (NameOrMailDiffer(sender, known->entry)) {
    if (!RefreshEntry(sender, *known)) return kNothingDone;
    updated = true;
  }
  return updated ? kUpdated : kNothingDone;
}

}  // namespace sorvane
