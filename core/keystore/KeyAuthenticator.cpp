/*
 * Makes auth keys: an AuthRecord about the own key is encrypted under a received public key and
 * written, with the own public-key blob, as a read-only file beside that key. Authenticate asks
 * the questions (repeat, expiry, overwrite), calls MakeAuthKeyImpl and records the result in the
 * history. MakeReverseAuthKey writes a record with an identity it is given. Per-run state persists
 * until ResetRun, and installed callbacks replace the default dialogs.
 */
#include "core/keystore/KeyAuthenticator.h"

#include <system_error>

#include "core/common/SecureBuffer.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/ProviderKey.h"
#include "core/crypto/SHA.h"
#include "core/files/SecureDelete.h"
#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/AuthManager.h"
#include "core/keystore/CryptoReport.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/KeyIdentityDigest.h"
#include "core/keystore/KeyManager.h"
#include "platform/Clock.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Encrypts a 115-byte record for the owner of keyFile; false (nothing reported here) when
// the key cannot be used. Failures of the provider are shown with their system text.
bool EncryptRecord(IUserInterface& ui, const fs::path& keyFile, const AuthRecord& record,
                   std::vector<uint8_t>& block) {
  // The plain record lives only on the stack and is wiped whether or not import or encryption
  // succeeded.
  uint8_t plain[AuthRecord::kSize];
  record.Store(plain);
  CProviderKey key;
  CryptoResult result = key.ImportKeyFile(keyFile);
  // Encryption runs only after a successful import, so the one result carries whichever step
  // failed into the report.
  if (result) result = key.EncryptBlock(plain, sizeof plain, block);
  SecureWipe(plain, sizeof plain);
  ReportCryptApiKeyError(ui, result);
  // A successful call still counts as failure unless the block has the length the auth key file
  // reserves for it.
  return result && block.size() == keyfile::kAuthBlockLength;
}

// The own public-key blob, which an auth key carries; false when it cannot be read or is not
// the 148-byte blob of the program's keys.
bool ReadOwnBlob(const fs::path& publicKey, std::vector<uint8_t>& blob) {
  return ReadPublicKeyBlob(publicKey, blob) && blob.size() == keyfile::kAuthCertifierBlobLength;
}

enum class WriteOutcome { Written, CannotCreate };

WriteOutcome WriteAuthKey(const fs::path& target, const std::vector<uint8_t>& ownBlob,
                          const std::vector<uint8_t>& block) {
  const std::vector<uint8_t> image = AuthKeyFileImage(ownBlob, block);
  std::string error;
  // An empty image means the parts had the wrong form. The write's error text is dropped because
  // callers word the failure themselves.
  if (image.empty() || !WriteKeyFile(target, image.data(), image.size(), false, error)) {
    return WriteOutcome::CannotCreate;
  }
  SetReadOnly(target);
  return WriteOutcome::Written;
}

bool Exists(const fs::path& file) {
  std::error_code ec;
  // The error_code overload never throws, and symlink_status counts a dangling link as existing,
  // so such a link is not overwritten unasked.
  return fs::exists(fs::symlink_status(file, ec));
}

}  // namespace

CKeyAuthenticator::CKeyAuthenticator(CKeyManager& keys, IUserInterface& ui)
    : keys_(keys), ui_(ui) {}

void CKeyAuthenticator::ResetRun() {
  madeAuthKeys_.clear();
  mailRequested_ = false;
  continueRequested_ = false;
}

bool CKeyAuthenticator::IsOwnPublicKey(const fs::path& file) const {
  if (!keys_.HasOwnPublicKey()) return false;
  std::error_code ec;
  // equivalent returns false with ec set when either file is missing; the lexical comparison still
  // matches the same path spelled differently, for example with a "." segment.
  if (fs::equivalent(file, keys_.PublicKeyPath(), ec)) return true;
  return file.lexically_normal() == keys_.PublicKeyPath().lexically_normal();
}

fs::path CKeyAuthenticator::AuthKeyPathFor(const fs::path& publicKey) const {
  const std::string fileName = publicKey.filename().string();
  std::string target;
  // An auth key's file name is reversed to point the other way. If that yields nothing, the
  // ordinary name is built from the two base names.
  if (IsAuthKeyFileName(fileName)) target = ReverseAuthKeyFileName(fileName);
  if (target.empty())
    target = AuthKeyFileName(KeyBaseName(publicKey), KeyBaseName(keys_.PublicKeyPath()));
  return publicKey.parent_path() / target;
}

void CKeyAuthenticator::RememberMade(const fs::path& authKey) {
  // The linear duplicate check keeps each path once, so being remembered both here and in
  // MakeAuthKeyImpl is harmless.
  for (const fs::path& made : madeAuthKeys_) {
    if (made == authKey) return;
  }
  madeAuthKeys_.push_back(authKey);
}

// ------------------------------------------------------------------------------ Authenticate

fs::path CKeyAuthenticator::Authenticate(const fs::path& publicKey, bool quiet) {
  if (!keys_.HasOwnPublicKey()) {
    ui_.Warn(Tr(TextId::NoKeySetYet));
    return fs::path();
  }
  CAuthManager history;
  const fs::path historyFile = keys_.AuthHistoryPath();
  // An empty history path leaves the history empty, so every key counts as new.
  if (!historyFile.empty()) history.Load(historyFile);

  // The history knows a key by the fingerprint of its blob, even when the auth key is gone.
  const std::optional<uint64_t> fingerprint = KeyFileFingerprint(publicKey);
  if (fingerprint && history.ContainsFingerprint(*fingerprint)) {
    if (!ui_.AskYesNo(Tr(TextId::AlreadyAuthenticatedAsk))) return fs::path();
  }

  SYSTEMTIME expiry;
  // With quiet, no dialog runs and expiry stays as constructed, which the header treats as no
  // expiry.
  if (!quiet) {
    const std::optional<SYSTEMTIME> chosen = AskExpiry();
    if (!chosen) return fs::path();
    expiry = *chosen;
  }

  // The overwrite question names the file that will really be written (for an auth key the
  // one of the opposite direction), and is asked once.
  const fs::path target = AuthKeyPathFor(publicKey);
  bool overwriteAgreed = false;
  // The answer given here travels on as overwriteAgreed, so MakeAuthKeyImpl does not ask a second
  // time.
  if (Exists(target)) {
    if (!ui_.AskYesNo(
            TrFormat(TextId::AuthKeyWillBeOverwritten, target.filename().string().c_str()))) {
      return fs::path();
    }
    overwriteAgreed = true;
  }

  if (!Exists(publicKey)) {
    ui_.Error(Tr(TextId::AuthPublicKeyFileNotFound));
    return fs::path();
  }

  const fs::path made = MakeAuthKeyImpl(publicKey, quiet, expiry, overwriteAgreed);
  if (made.empty()) return made;

  // The fingerprint is stored when it is known, so a later repeat is recognised even after the
  // auth key file is gone.
  if (fingerprint) {
    history.Add(made, expiry, *fingerprint);
  } else {
    history.Add(made, expiry);
  }
  if (!historyFile.empty()) history.Save(historyFile);

  // Only another person's key is remembered here. For the own key, same-named copies in other
  // registered folders, excluding the file just made, are offered for refresh.
  if (!IsOwnPublicKey(publicKey)) {
    RememberMade(made);
  } else {
    // Self authentication: the registered copies of the self auth key can be refreshed.
    std::vector<fs::path> copies;
    for (const fs::path& folder : keys_.FoldersHoldingFile(made.filename().string())) {
      const fs::path copy = folder / made.filename();
      std::error_code ec;
      if (!fs::equivalent(copy, made, ec)) copies.push_back(copy);
    }
    if (!copies.empty() && ui_.AskYesNo(Tr(TextId::UpdateRegisteredSelfAuthKeys))) {
      std::vector<uint8_t> image;
      // The new image is read back from disk, at most kAuthKeyFileSize bytes, and nothing is
      // copied if that read fails. Each copy that is written is made read-only again.
      if (ReadSmallFile(made, keyfile::kAuthKeyFileSize, image) == SmallFileRead::Ok) {
        for (const fs::path& copy : copies) {
          std::string error;
          if (WriteKeyFile(copy, image.data(), image.size(), false, error)) SetReadOnly(copy);
        }
      }
    }
  }
  return made;
}

std::optional<SYSTEMTIME> CKeyAuthenticator::AskExpiry() {
  for (;;) {
    // An installed chooser replaces the AskChoice dialog, and the loop repeats until a choice
    // yields a date or the user cancels.
    const std::optional<ExpiryChoice> choice =
        chooseExpiry_ ? chooseExpiry_() : DefaultExpiryChooser();
    if (!choice) return std::nullopt;
    const std::optional<SYSTEMTIME> expiry = ExpiryOfChoice(*choice, CurrentClock().Now());
    // A choice that gives no date, such as one already past, leads to the warning and another
    // round.
    if (expiry) return expiry;
    ui_.Warn(Tr(TextId::AuthLimitInPast));
  }
}

std::optional<ExpiryChoice> CKeyAuthenticator::DefaultExpiryChooser() {
  const std::vector<std::string> buttons = {
      Tr(TextId::AuthLimitNone), Tr(TextId::AuthLimitOneMonth), Tr(TextId::AuthLimitOneYear),
      Tr(TextId::AuthLimitEndOfYear), Tr(TextId::AuthLimitEndOfFiscalYear)};
  // Button indices follow the buttons vector; any other answer, such as a closed dialog, counts as
  // cancel.
  switch (ui_.AskChoice(Tr(TextId::AuthLimitTitle), Tr(TextId::AuthLimitText), buttons)) {
    case 0:
      return ExpiryChoice::NoExpiry();
    case 1:
      return ExpiryChoice::FromPreset(ExpiryPreset::OneMonth);
    case 2:
      return ExpiryChoice::FromPreset(ExpiryPreset::OneYear);
    case 3:
      return ExpiryChoice::FromPreset(ExpiryPreset::EndOfYear);
    case 4:
      return ExpiryChoice::FromPreset(ExpiryPreset::EndOfFiscalYear);
    default:
      return std::nullopt;
  }
}

AuthCompletionAnswer CKeyAuthenticator::DefaultCompletionDialog(const AuthCompletionInfo& info) {
  std::string text = Tr(TextId::AuthCompleteText);
  text += "\n\n" + info.receivedKey.filename().string() + "\n" + Tr(TextId::AuthNoteReceivedKey);
  text += "\n\n" + info.privateKeyName + "\n" + Tr(TextId::AuthNotePrivateKey);
  text += "\n\n" + info.authKey.filename().string() + "\n" + Tr(TextId::AuthNoteAuthKey);
  AuthCompletionAnswer answer;
  // The default dialog sets only continueWithOthers and sendMail stays false, so mail can be
  // requested only through an installed completion dialog.
  answer.continueWithOthers =
      ui_.ShowMessageWithCheck(text, Tr(TextId::ContinueAuthenticating), MessageKind::Information);
  return answer;
}

// ------------------------------------------------------------------------------ Make auth key

fs::path CKeyAuthenticator::MakeAuthKey(const fs::path& publicKey, bool noCompletion,
                                        const SYSTEMTIME& expiry) {
  // This public entry never carries an overwrite agreement, so an existing target is always asked
  // about.
  return MakeAuthKeyImpl(publicKey, noCompletion, expiry, false);
}

fs::path CKeyAuthenticator::MakeAuthKeyImpl(const fs::path& publicKey, bool noCompletion,
                                            const SYSTEMTIME& expiry, bool overwriteAgreed) {
  // The own KeyIdentityDigest comes from the private key file; if that fails, nothing is
  // encrypted.
  std::optional<KeyIdentityDigest> digest =
      KeyIdentityDigest::FromPrivateKeyFile(keys_.PrivateKeyPath());
  if (!digest) {
    ui_.Error(TrFormat(TextId::OwnPrivateKeyOpenFailed, keys_.PrivateKeyPath().string().c_str()));
    return fs::path();
  }
  AuthRecord record;
  record.digest = digest->bytes;
  // The local copy is wiped at once, and the record's own copy is wiped by its destructor.
  SecureWipe(digest->bytes.data(), digest->bytes.size());
  record.name = keys_.OwnerName();
  record.mail = keys_.OwnerMail();
  record.created = CurrentClock().LocalNow();
  record.issuerCode = AuthRecord::kIssuerAuthenticate;
  record.expiry = expiry;

  std::vector<uint8_t> block;
  // A provider failure has already been shown with its system text, and this adds the general
  // message.
  if (!EncryptRecord(ui_, publicKey, record, block)) {
    ui_.Error(Tr(TextId::EncryptForPeerFailed));
    return fs::path();
  }
  std::vector<uint8_t> ownBlob;
  if (!ReadOwnBlob(keys_.PublicKeyPath(), ownBlob)) {
    ui_.Error(TrFormat(TextId::OwnPublicKeyOpenFailed, keys_.PublicKeyPath().string().c_str()));
    return fs::path();
  }

  const fs::path target = AuthKeyPathFor(publicKey);
  // The existing file is made writable and wiped only after encryption and the own blob have
  // succeeded, so an earlier failure leaves it untouched.
  if (Exists(target)) {
    if (!overwriteAgreed && !ui_.AskYesNo(TrFormat(TextId::AuthKeyExistsOverwrite,
                                                   target.filename().string().c_str()))) {
      return fs::path();
    }
    // The old auth key is destroyed only now, right before the new one is written.
    ClearReadOnly(target);
    WipeFile(target);
  }
  if (WriteAuthKey(target, ownBlob, block) != WriteOutcome::Written) {
    ui_.Error(TrFormat(TextId::AuthKeyCreateFailed, target.string().c_str()));
    return fs::path();
  }

  if (!noCompletion) {
    AuthCompletionInfo info;
    info.receivedKey = publicKey;
    info.privateKeyName = KeyBaseName(keys_.PublicKeyPath()) + keyfile::kPrivateKeyNameSuffix;
    info.authKey = target;
    // The key is remembered before the dialog, so a mail hook called from the dialog receives it
    // too.
    RememberMade(target);
    const AuthCompletionAnswer answer =
        completionDialog_ ? completionDialog_(info) : DefaultCompletionDialog(info);
    // continueRequested_ reflects the last dialog only, while mailRequested_ stays set until
    // ResetRun.
    continueRequested_ = answer.continueWithOthers;
    if (answer.sendMail) {
      mailRequested_ = true;
      if (mailHook_) mailHook_(madeAuthKeys_);
    }
  }
  return target;
}

// ---------------------------------------------------------------------- Reverse auth keys

std::string CKeyAuthenticator::ReverseTemporaryKeyName(const uint8_t (&value)[kReverseValueSize]) {
  uint8_t digest[CSHA::kDigestSize];
  CSHA::Digest(value, kReverseValueSize, digest);
  std::string name;
  // Only the first 32 digest bytes are used, one character each. Byte 0xFF negates to 0x01 and
  // gives 'B'; 0x80 stays 128, and 128 % 27 = 20 gives 'U'; the largest remainder, 26, gives '['.
  for (size_t i = 0; i < 32; ++i) {
    uint8_t v = digest[i];
    if (v & 0x80) v = static_cast<uint8_t>(0u - v);  // negated in 8 bits; 0x80 stays 0x80
    name.push_back(static_cast<char>('A' + v % 27));
  }
  SecureWipe(digest, sizeof digest);
  return name + keyfile::kPublicKeyExtension;
}

CKeyAuthenticator::ReverseResult CKeyAuthenticator::MakeReverseAuthKey(
    const fs::path& source, const std::string& name, const std::string& mail,
    const uint8_t (&value)[kReverseValueSize], fs::path* written) {
  fs::path publicKey = source;
  fs::path temporary;
  // For a container, the sender's public key image is copied into a temporary .vpub beside the
  // container. Its name comes from value, so the same value always names the same file.
  if (EndsWithNoCase(source.filename().string(), keyfile::kContainerExtension)) {
    std::vector<uint8_t> image;
    if (ReadContainerSenderKey(source, image) != SenderKeyRead::Ok) return kReverseSourceUnreadable;
    temporary = source.parent_path() / ReverseTemporaryKeyName(value);
    std::string error;
    if (!WriteKeyFile(temporary, image.data(), image.size(), false, error))
      return kReverseSourceUnreadable;
    publicKey = temporary;
  }
  // The temporary public key has served once the auth key exists (or failed).
  struct TemporaryRemover {
    fs::path file;
    ~TemporaryRemover() {
      std::error_code ec;
      if (!file.empty()) fs::remove(file, ec);
    }
  } remover{temporary};

  AuthRecord record;
  // Only the first 32 of value's 65 bytes go into the digest field, and expiry is left as
  // constructed.
  std::copy(value, value + AuthRecord::kDigestSize, record.digest.begin());
  record.name = name;
  record.mail = mail;
  record.created = CurrentClock().LocalNow();
  record.issuerCode = AuthRecord::kIssuerReverse;

  std::vector<uint8_t> block;
  if (!EncryptRecord(ui_, publicKey, record, block)) return kReverseEncryptFailed;
  std::vector<uint8_t> ownBlob;
  if (!ReadOwnBlob(keys_.PublicKeyPath(), ownBlob)) return kReverseOwnKeyUnreadable;
  // For a container, the target name is built from the temporary key's name and placed in the
  // container's folder.
  const fs::path target = AuthKeyPathFor(publicKey);
  // Unlike MakeAuthKey, this never overwrites an existing auth key or asks about it.
  if (Exists(target)) return kReverseTargetExists;
  if (WriteAuthKey(target, ownBlob, block) != WriteOutcome::Written) return kReverseCannotCreate;
  if (written) *written = target;
  return kReverseWritten;
}

// ------------------------------------------------------------------------------- Candidates

std::vector<AuthCandidate> CKeyAuthenticator::Candidates(const fs::path& folder) const {
  std::vector<AuthCandidate> candidates;
  FolderEntries entries;
  if (!ReadFolderEntries(folder, entries)) return candidates;
  CAuthManager history;
  const fs::path historyFile = keys_.AuthHistoryPath();
  if (!historyFile.empty()) history.Load(historyFile);
  for (const std::string& name : entries.files) {
    if (name.empty() || name[0] == '.') continue;
    // The extension is compared without regard to case; auth keys share it and are excluded by
    // name.
    if (!EndsWithNoCase(name, keyfile::kPublicKeyExtension) || IsAuthKeyFileName(name)) continue;
    AuthCandidate candidate;
    candidate.fileName = name;
    candidate.ownPublicKey = IsOwnPublicKey(folder / name);
    // The lookup here is by path, unlike the fingerprint check in Authenticate.
    candidate.authenticated = history.Contains(folder / name);
    candidates.push_back(candidate);
  }
  return candidates;
}

}  // namespace sorvane
