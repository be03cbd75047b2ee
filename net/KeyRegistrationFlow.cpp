/*
 * Runs the own-key status check and the registration against the service, each as a CServiceJob
 * that the caller's poll timer drives. CheckAndRegister first makes sure the key file reads as a
 * key, then repeats the password prompt and status query until the status code decides the next
 * step, and registers with the same job and password. Register skips the prompt and the status
 * check. The password lives in a PasswordHolder for one pass of the loop and is wiped when that
 * pass ends. The result codes of the last status query and registration are kept for the caller.
 */
#include "net/KeyRegistrationFlow.h"

#include <optional>

#include "core/common/SecureBuffer.h"
#include "net/KeyHexText.h"
#include "net/ServiceClient.h"
#include "net/ServiceJob.h"
#include "net/ServicePage.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// The password as the service job takes it, wiped when it goes out of scope. Copied straight
// from the prompt's buffer, so no unwiped temporary is left behind.
class PasswordHolder {
 public:
  // Copies the password bytes as they are, with no terminator handling, so embedded zero bytes are
  // kept.
  explicit PasswordHolder(const SecureBuffer& password)
      : password_(reinterpret_cast<const char*>(password.data()), password.size()) {}
  // Wipes before the std::string frees its storage, so the password does not stay in freed memory.
  ~PasswordHolder() { SecureWipe(password_.data(), password_.size()); }
  PasswordHolder(const PasswordHolder&) = delete;
  PasswordHolder& operator=(const PasswordHolder&) = delete;
  const std::string& Get() const { return password_; }

 private:
  std::string password_;
};

// Reuses the caller's job by switching it to registration mode. lastCode is written only when the
// job completed, so an interrupted run keeps the previous value.
KeyRegistrationOutcome RegisterWith(IUserInterface& ui, IServicePollTimer& timer, CServiceJob& job,
                                    const std::string& mailAddress, const std::string& password,
                                    const std::filesystem::path& publicKeyFile, int& lastCode) {
  job.SetMode(CServiceJob::kModeRegisterKey);
  job.SetMailAndPassword(mailAddress, password);
  job.SetKeyPath(publicKeyFile);
  const CServiceJob::Outcome outcome = job.Run(timer);
  // A registration that did not complete was reported by the job (watchdog) or cancelled by
  // the user; nothing further is shown.
  if (outcome != CServiceJob::Outcome::Completed) return KeyRegistrationOutcome::Interrupted;
  lastCode = job.ResultCode();
  // After the network message the code still goes through the kRegisterOk test below.
  if (lastCode == CServiceClient::kRegisterNetwork) {
    ui.ShowMessage(job.LastHttpFailureText(), MessageKind::Error);
  }
  if (lastCode != CServiceClient::kRegisterOk) return KeyRegistrationOutcome::RegistrationFailed;
  ui.ShowMessage(Tr(TextId::ServiceUploadDone), MessageKind::Information);
  return KeyRegistrationOutcome::Registered;
}

// ReadPublicKey accepts both a public-key file and a private-key file. The temporary object is
// destroyed at return, which clears its texts.
bool KeyFileReadable(const std::filesystem::path& publicKeyFile) {
  CKeyHexText key;
  return key.ReadPublicKey(publicKeyFile) == 1;
}

}  // namespace

CKeyRegistrationFlow::CKeyRegistrationFlow(IUserInterface& ui, IPasswordPrompt& prompt,
                                           IServicePollTimer& timer,
                                           const ServiceSettings& settings)
    : ui_(ui), prompt_(prompt), timer_(timer), settings_(settings) {}

bool CKeyRegistrationFlow::KeyFileUsable(const std::filesystem::path& publicKeyFile) {
  if (KeyFileReadable(publicKeyFile)) return true;
  ui_.ShowMessage(TrFormat(TextId::ServiceOwnPublicKeyUnreadable, publicKeyFile.string().c_str()),
                  MessageKind::Error);
  return false;
}

KeyRegistrationOutcome CKeyRegistrationFlow::CheckAndRegister(
    const std::string& mailAddress, const std::filesystem::path& publicKeyFile) {
  // The status query would otherwise go out with an empty key text and the registration
  // would stop short without a word.
  if (!KeyFileUsable(publicKeyFile)) return KeyRegistrationOutcome::KeyFileUnreadable;

  // One job serves every status query of the loop and the registration that follows.
  CServiceJob job(ui_, settings_);
  // Remembers a refused password, so a later cancel reads as WrongPassword rather than
  // PromptCancelled.
  bool refused = false;
  for (;;) {
    std::optional<SecureBuffer> typed =
        prompt_.AskPassword(settings_.DisplayHostName(), Tr(TextId::ServiceLoginPrompt));
    if (!typed) {
      return refused ? KeyRegistrationOutcome::WrongPassword
                     : KeyRegistrationOutcome::PromptCancelled;
    }
    const PasswordHolder password(*typed);
    // From here on only the wiping holder keeps the password for the rest of this pass.
    typed.reset();

    job.SetMode(CServiceJob::kModeKeyStatus);
    job.SetMailAndPassword(mailAddress, password.Get());
    job.SetKeyPath(publicKeyFile);
    // Unlike RegisterWith, an interrupted status query is followed by a warning here.
    if (job.Run(timer_) != CServiceJob::Outcome::Completed) {
      ui_.ShowMessage(Tr(TextId::ServiceInterrupted), MessageKind::Warning);
      return KeyRegistrationOutcome::Interrupted;
    }
    lastStatus_ = job.ResultCode();
    switch (lastStatus_) {
      case CServiceClient::kStatusNetwork:
        ui_.ShowMessage(job.LastHttpFailureText(), MessageKind::Error);
        return KeyRegistrationOutcome::NetworkUnavailable;
      case CServiceClient::kStatusWrongPassword:
        ui_.ShowMessage(Tr(TextId::ServiceWrongPassword), MessageKind::Error);
        refused = true;
        // The holder goes out of scope here and wipes this password before the prompt appears
        // again.
        continue;
      case CServiceClient::kStatusDbError:
        ui_.ShowMessage(Tr(TextId::ServiceServerFault), MessageKind::Error);
        return KeyRegistrationOutcome::ServerFault;
      case CServiceClient::kStatusKeyCurrent:
        if (!ui_.AskYesNo(Tr(TextId::ServiceKeyIsCurrentAsk)))
          return KeyRegistrationOutcome::Declined;
        break;
      case CServiceClient::kStatusSameKey:
        ui_.ShowMessage(Tr(TextId::ServiceKeyAlreadyRegistered), MessageKind::Information);
        return KeyRegistrationOutcome::AlreadyRegistered;
      case CServiceClient::kStatusServiceKeyNewer:
        if (!ui_.AskYesNo(Tr(TextId::ServiceKeyUpdatedAsk)))
          return KeyRegistrationOutcome::Declined;
        break;
      default:  // 4 (no key registered) and anything unexpected: register
        break;
    }
    // Reached only through the break cases: status 5 or 7 answered yes, status 4, or an unexpected
    // code.
    return RegisterWith(ui_, timer_, job, mailAddress, password.Get(), publicKeyFile,
                        lastRegistration_);
  }
}

KeyRegistrationOutcome CKeyRegistrationFlow::Register(const std::string& mailAddress,
                                                      const std::string& password,
                                                      const std::filesystem::path& publicKeyFile) {
  // The key file is checked as in CheckAndRegister, but no prompt or status query runs before the
  // registration.
  if (!KeyFileUsable(publicKeyFile)) return KeyRegistrationOutcome::KeyFileUnreadable;
  CServiceJob job(ui_, settings_);
  return RegisterWith(ui_, timer_, job, mailAddress, password, publicKeyFile, lastRegistration_);
}

// Static and uses no flow state. The name is checked first, so when both fields are empty only the
// missing-name message is shown.
bool CKeyRegistrationFlow::OpenRegistrationPage(IUserInterface& ui, const ServiceSettings& settings,
                                                const std::string& ownerName,
                                                const std::string& mailAddress,
                                                const std::string& modulusText,
                                                long keyCreationTime) {
  if (ownerName.empty()) {
    ui.ShowMessage(Tr(TextId::ServiceRegNameMissing), MessageKind::Warning);
    return false;
  }
  if (mailAddress.empty()) {
    ui.ShowMessage(Tr(TextId::ServiceRegMailMissing), MessageKind::Warning);
    return false;
  }
  OpenServicePage(BuildServicePageUrl(settings.baseUrl, kServicePageRegister, modulusText,
                                      mailAddress, ownerName, keyCreationTime));
  return true;
}

}  // namespace sorvane
