#pragma once
// CKeyAuthenticator: authentication of public keys. Authenticating a received public key P
// makes an auth key "<P's name>))<own key name>-auth.vpub" beside P: the own public key plus
// an AuthRecord (own KeyIdentityDigest, owner's name and e-mail, time, issuer code, expiry)
// encrypted under P, so that only P's owner can use it to encrypt files for us. Every auth key
// made is recorded in the key pair's authentication history.
//
// One object serves one authentication run of the main window: it keeps the list of auth keys
// made in the run, and what the user answered in the completion dialog (send by mail, go on
// with another key). Handing the keys to the mail program is the caller's business: it reads
// MailRequested() and MadeAuthKeys(), or installs a mail hook.

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"
#include "core/keystore/AuthKeyLimit.h"
#include "core/keystore/AuthRecord.h"

namespace sorvane {

class CKeyManager;

// What the completion dialog shows: the three files of an authentication.
struct AuthCompletionInfo {
  std::filesystem::path receivedKey;  // the public key received (AuthNoteReceivedKey)
  std::string privateKeyName;         // own key name + "Private.vpri" (AuthNotePrivateKey)
  std::filesystem::path authKey;      // the auth key made, to be sent back
};

// How the completion dialog ended.
struct AuthCompletionAnswer {
  bool sendMail = false;            // AuthSendMailButton rather than KeygenFinishButton
  bool continueWithOthers = false;  // ContinueAuthenticating ticked
};

// A public key the authentication dialog offers.
struct AuthCandidate {
  std::string fileName;
  bool ownPublicKey = false;   // shown as KeyChainOwnPublicKey
  bool authenticated = false;  // the history knows it (KeyChainHistoryYes)
};

class CKeyAuthenticator {
 public:
  // Codes of MakeReverseAuthKey.
  enum ReverseResult {
    kReverseWritten = 0,
    kReverseSourceUnreadable = 1,  // the container carries no readable sender key, or the
                                   // temporary public key could not be written
    kReverseEncryptFailed = 2,     // the source public key cannot be used for encryption
    kReverseOwnKeyUnreadable = 3,  // the own public key file cannot be read
    kReverseTargetExists = 4,      // nothing written
    kReverseCannotCreate = 5,
  };

  static constexpr size_t kReverseValueSize = 65;

  // The expiry dialog: a choice, or nullopt for ButtonCancel. It is asked again after a date
  // before today was refused.
  using ExpiryChooser = std::function<std::optional<ExpiryChoice>()>;
  using CompletionDialog = std::function<AuthCompletionAnswer(const AuthCompletionInfo&)>;
  // Called with the run's auth keys when the user asked to mail them.
  using MailHook = std::function<void(const std::vector<std::filesystem::path>& authKeys)>;

  // Without dialogs installed, the expiry is asked through IUserInterface::AskChoice (no
  // expiry or one of the four periods) and the completion is shown as a message whose check
  // box is ContinueAuthenticating.
  CKeyAuthenticator(CKeyManager& keys, IUserInterface& ui);

  void SetExpiryChooser(ExpiryChooser chooser) { chooseExpiry_ = std::move(chooser); }
  void SetCompletionDialog(CompletionDialog dialog) { completionDialog_ = std::move(dialog); }
  void SetMailHook(MailHook hook) { mailHook_ = std::move(hook); }

  // Authenticates the public key file publicKey (or an auth key, for the opposite direction).
  // quiet: no expiry dialog (no expiry) and no completion dialog. Returns the auth key made,
  // or an empty path when nothing was made.
  std::filesystem::path Authenticate(const std::filesystem::path& publicKey, bool quiet);

  // Makes the auth key for publicKey with the given expiry (all zero for none). Returns its
  // path, or an empty path after the failure was shown.
  std::filesystem::path MakeAuthKey(const std::filesystem::path& publicKey, bool noCompletion,
                                    const SYSTEMTIME& expiry);

  // Makes an auth key for the sender of a container (".zqf": his public key is taken from
  // it) or for a received public key, with name and mail in place of the owner's, the first
  // 32 bytes of value in place of the own KeyIdentityDigest, issuer code 2 and no expiry.
  // Existing auth keys are never replaced. written receives the auth key's path on success.
  ReverseResult MakeReverseAuthKey(const std::filesystem::path& source, const std::string& name,
                                   const std::string& mail,
                                   const uint8_t (&value)[kReverseValueSize],
                                   std::filesystem::path* written = nullptr);

  // The name of the temporary public key file for a container's sender: 32 characters A-Z or
  // '[' derived from the SHA-512 digest of value, then ".vpub".
  static std::string ReverseTemporaryKeyName(const uint8_t (&value)[kReverseValueSize]);

  // The name of the auth key that authenticating publicKey makes, in publicKey's folder:
  // X))Y-auth.vpub for the auth key Y))X-auth.vpub, else "<base name>))<own key name>-auth.vpub".
  std::filesystem::path AuthKeyPathFor(const std::filesystem::path& publicKey) const;

  // Public keys of folder the authentication dialog offers: every "*.vpub" file except auth
  // keys and hidden files, with the own public key marked and the history consulted.
  std::vector<AuthCandidate> Candidates(const std::filesystem::path& folder) const;

  // The run's state.
  const std::vector<std::filesystem::path>& MadeAuthKeys() const { return madeAuthKeys_; }
  bool MailRequested() const { return mailRequested_; }
  bool ContinueRequested() const { return continueRequested_; }
  void ResetRun();

 private:
  std::filesystem::path MakeAuthKeyImpl(const std::filesystem::path& publicKey, bool noCompletion,
                                        const SYSTEMTIME& expiry, bool overwriteAgreed);
  // Asks for the expiry until a usable one is chosen; nullopt when cancelled.
  std::optional<SYSTEMTIME> AskExpiry();
  std::optional<ExpiryChoice> DefaultExpiryChooser();
  AuthCompletionAnswer DefaultCompletionDialog(const AuthCompletionInfo& info);
  void RememberMade(const std::filesystem::path& authKey);
  bool IsOwnPublicKey(const std::filesystem::path& file) const;

  CKeyManager& keys_;
  IUserInterface& ui_;
  ExpiryChooser chooseExpiry_;
  CompletionDialog completionDialog_;
  MailHook mailHook_;
  std::vector<std::filesystem::path> madeAuthKeys_;
  bool mailRequested_ = false;
  bool continueRequested_ = false;
};

}  // namespace sorvane
