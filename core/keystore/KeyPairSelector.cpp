/*
 * Switches the key store to a key pair the user picks and checks it. Select asks for the
 * private-key file and hands it to SelectFiles, which finds the public-key file by name or asks
 * for it and requires both files in one folder. It then points the key manager and the settings at
 * the pair and saves them before checking. A failed check puts back the previous selection and
 * settings and saves again. After a good check, a missing key list folder is set up through
 * CKeySetCreator with owner data from the owner page, and the settings are saved once more.
 */
#include "core/keystore/KeyPairSelector.h"

#include <algorithm>
#include <system_error>

#include "core/common/SecureBuffer.h"
#include "core/crypto/KeyBlob.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFileNames.h"
#include "core/keystore/KeyManager.h"
#include "core/keystore/KeySetCreator.h"
#include "core/keystore/KeyStoreSettings.h"
#include "platform/AppFolder.h"
#include "platform/LittleEndian.h"
#include "platform/PathQueries.h"
#include "settings/SettingsStore.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// On error the path is kept as given; either way it is lexically normalised, so the folder
// comparison in SelectFiles sees no "." or ".." parts.
fs::path Absolute(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal();
}

// The key numbers both blobs carry: bit length, public exponent and modulus (the bytes from
// the bit-length field to the modulus' end). Empty when the blob is too short for them.
std::vector<uint8_t> PublicPart(const SecureBuffer& blob) {
  if (blob.size() < keyblob::kHeaderSize) return {};
  const uint32_t bits = LoadU32(blob.data() + keyblob::kBitLengthOffset);
  if (bits == 0 || bits % 16 != 0 || bits > keyblob::kMaxImportBits) return {};
  // Worked example: a 2048-bit key gives end = kModulusOffset + 256, so the part is the bit-length
  // field through the 256 modulus bytes.
  const uint64_t end = keyblob::kModulusOffset + static_cast<uint64_t>(bits) / 8;
  if (end > blob.size()) return {};
  return std::vector<uint8_t>(blob.data() + keyblob::kBitLengthOffset, blob.data() + end);
}

}  // namespace

CKeyPairSelector::CKeyPairSelector(CKeyManager& keys, SettingsStore& settings, IUserInterface& ui)
    : keys_(keys), settings_(settings), ui_(ui) {}

fs::path CKeyPairSelector::MatchingPublicKey(const fs::path& privateKey) {
  const std::string name = privateKey.filename().string();
  const std::string ending = keyfile::kPrivateKeyNameSuffix;
  // An empty result is what SelectFiles takes as the signal to ask the user for the public key.
  if (!EndsWithNoCase(name, ending)) return fs::path();
  return privateKey.parent_path() /
         (name.substr(0, name.size() - ending.size()) + keyfile::kPublicKeyExtension);
}

bool CKeyPairSelector::KeyPairFilesMatch(const fs::path& publicKey, const fs::path& privateKey) {
  SecureBuffer publicBlob;
  SecureBuffer privateBlob;
  if (ReadKeyFileBlob(publicKey, publicBlob) != KeyFileRead::Ok) return false;
  if (ReadKeyFileBlob(privateKey, privateBlob) != KeyFileRead::Ok) return false;
  // Checking the header size first keeps the type-byte reads below within both blobs.
  if (publicBlob.size() < keyblob::kHeaderSize || privateBlob.size() < keyblob::kHeaderSize)
    return false;
  if (publicBlob[keyblob::kTypeOffset] != keyblob::kPublicKeyBlobType ||
      privateBlob[keyblob::kTypeOffset] != keyblob::kPrivateKeyBlobType) {
    return false;
  }
  const std::vector<uint8_t> publicPart = PublicPart(publicBlob);
  // An empty part means the public blob is malformed; an unequal part means the two files come
  // from different keys.
  if (publicPart.empty() || publicPart != PublicPart(privateBlob)) return false;
  // The private blob must hold a usable key (its primes give its modulus), and the public
  // blob must be one the provider takes.
  CryptoResult error;
  // Only success or failure is used here; the error detail is discarded.
  if (!KeyFromBlob(privateBlob.data(), privateBlob.size(), error)) return false;
  return KeyFromBlob(publicBlob.data(), publicBlob.size(), error) != nullptr;
}

CKeyPairSelector::Result CKeyPairSelector::Select() {
  FileChoice request;
  request.mode = FileChoice::Mode::OpenFile;
  request.title = Tr(TextId::SelectPrivateKeyTitle);
  request.suggested = keys_.ApplicationFolder();
  request.filter = Tr(TextId::PrivateKeyFilter);
  const std::optional<fs::path> chosen = ui_.ChooseFile(request);
  // An empty path counts as a cancelled choice.
  if (!chosen || chosen->empty()) return kCancelled;
  return SelectFiles(*chosen);
}

std::optional<fs::path> CKeyPairSelector::ChoosePublicKey(const fs::path& privateKey) {
  FileChoice request;
  request.mode = FileChoice::Mode::OpenFile;
  request.title = Tr(TextId::SelectPublicKeyTitle);
  request.suggested = privateKey.parent_path();
  request.filter = Tr(TextId::PublicKeyFilter);
  std::optional<fs::path> chosen = ui_.ChooseFile(request);
  // An empty path from the dialog is turned into nullopt, so callers treat it as cancelled.
  if (chosen && chosen->empty()) chosen.reset();
  return chosen;
}

CKeyPairSelector::Result CKeyPairSelector::SelectFiles(const fs::path& privateKeyChosen,
                                                       const fs::path& publicKeyChosen) {
  // Reset first, so an early return never reports a folder made by an earlier call.
  keyListFolderCreated_ = false;
  if (privateKeyChosen.empty()) return kCancelled;
  const fs::path privateKey = Absolute(privateKeyChosen);
  fs::path publicKey = publicKeyChosen.empty() ? fs::path() : Absolute(publicKeyChosen);
  if (publicKey.empty()) {
    const fs::path matching = MatchingPublicKey(privateKey);
    // The name-matched file is used only when it exists as a regular file; otherwise the user
    // picks one.
    if (!matching.empty() && IsRegularFile(matching)) {
      publicKey = matching;
    } else {
      const std::optional<fs::path> chosen = ChoosePublicKey(privateKey);
      if (!chosen) return kCancelled;
      publicKey = Absolute(*chosen);
    }
  }
  // This runs before anything is changed, so kFoldersDiffer leaves the store and the settings
  // untouched.
  if (!SameFolderPath(privateKey.parent_path(), publicKey.parent_path())) {
    ui_.Error(Tr(TextId::KeySetPairFoldersDiffer));
    return kFoldersDiffer;
  }

  // The switch: the settings name the new pair at once; the previous pair is kept for the
  // way back.
  const KeyStoreSelection previous = CurrentSelection(keys_);
  // A full copy of the settings values, so the failure path can restore them exactly.
  const Settings previousSettings = settings_.Values();
  const fs::path appFolder = keys_.ApplicationFolder();
  const fs::path settingsFile = SettingsFilePath(appFolder);
  keys_.SetKeyPairRoot(privateKey.parent_path());
  keys_.SetOwnKeyFiles(publicKey, privateKey);
  StoreKeyPairSelection(settings_.Values(), appFolder, publicKey, privateKey);
  // Without an application folder nothing is written here, and the final save reports
  // kSettingsFailed.
  if (!appFolder.empty()) settings_.Save(settingsFile);

  if (!keys_.CheckKeyPairFiles() || !KeyPairFilesMatch(publicKey, privateKey)) {
    ui_.Error(keys_.KeyPairProblemText());
    // The key store, the in-memory settings and the settings file all go back to the previous
    // pair.
    RestoreSelection(keys_, previous);
    settings_.Values() = previousSettings;
    if (!appFolder.empty()) settings_.Save(settingsFile);
    return kDamaged;
  }
  ui_.Inform(TrFormat(TextId::KeyPairChanged, publicKey.filename().string().c_str(),
                      privateKey.filename().string().c_str()));

  Result result = kSelected;
  const fs::path listFolder = keys_.KeyListFolder();
  if (!IsFolder(listFolder)) {
    std::optional<OwnerData> owner;
    if (ownerPage_) owner = ownerPage_(keys_.KeyName());
    // A cancelled owner page still creates the folder, with an empty owner name and mail.
    if (!owner) owner = OwnerData();
    // Set before the setup runs, so it stays true even when the setup fails.
    keyListFolderCreated_ = true;
    if (!CKeySetCreator::SetUpKeyListFolder(keys_, ui_, owner->name, owner->mail))
      result = kKeyListFailed;
  } else {
    keys_.SelectKeyFolder(keys_.KeyName());
  }

  if (appFolder.empty() || !settings_.Save(settingsFile)) {
    ui_.Error(TrFormat(TextId::KeySetSettingsWriteFailed, settingsFile.string().c_str()));
    // Only a full success is downgraded, so kKeyListFailed takes precedence over kSettingsFailed.
    if (result == kSelected) result = kSettingsFailed;
  }
  return result;
}

}  // namespace sorvane
