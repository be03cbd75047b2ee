/*
 * Each call builds a short-lived service job or flow from the stored settings and the shared poll
 * timer, runs it, and maps the result onto the header's small result types. The server-key calls
 * give the flow a maker that generates a pair locally with the key store's generator.
 * SelectServerKeyPair opens a key-store session for appFolder and selects the files a finished
 * set-up produced.
 */
#include "usecases/OnlineService.h"

#include <optional>

#include "core/keystore/KeyPairGenerator.h"
#include "core/keystore/KeyPairSelector.h"
#include "net/LocalKeyPairMaker.h"
#include "net/ServiceJob.h"
#include "net/ServicePage.h"
#include "net/ServicePollTimer.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

namespace {

// The key store's generator makes the key pair when the service has none to hand out.
class CKeyStorePairMaker : public ILocalKeyPairMaker {
 public:
  explicit CKeyStorePairMaker(IUserInterface& ui) : ui_(ui) {}
  // For "/k/Ann.vpub" the generator gets root "/k" and name "Ann"; the result is true only when
  // Generate returns kGenerated.
  bool MakeKeyPair(const fs::path& publicKeyFile, const fs::path& privateKeyFile) override {
    CKeyPairGenerator generator(ui_);
    generator.SetRootFolder(publicKeyFile.parent_path());
    // The flow names the files "<name>.vpub" and "<name>Private.vpri", as the generator does.
    (void)privateKeyFile;
    return generator.Generate(publicKeyFile.stem().string()) == CKeyPairGenerator::kGenerated;
  }

 private:
  IUserInterface& ui_;
};

}  // namespace

ConnectionCheck COnlineService::CheckConnection() {
  CServiceJob job(ui_, settings_);
  job.SetMode(CServiceJob::kModeConnectCheck);
  ConnectionCheck check;
  // A job that does not complete leaves the default Failed status with an empty host name.
  if (job.Run(timer_) != CServiceJob::Outcome::Completed) return check;
  check.hostName = job.HostName();
  // Only kConnectFailed counts as Unreachable, and only then is a failure text kept; every other
  // result code counts as Connected.
  check.status = job.ResultCode() == CServiceClient::kConnectFailed
                     ? ConnectionCheck::Status::Unreachable
                     : ConnectionCheck::Status::Connected;
  if (check.status == ConnectionCheck::Status::Unreachable) {
    check.failureText = job.LastHttpFailureText();
  }
  return check;
}

KeyRegistration COnlineService::RegisterKey(IPasswordPrompt& prompt, const std::string& mail,
                                            const std::string& password, const fs::path& publicKey,
                                            bool checkFirst) {
  CKeyRegistrationFlow flow(ui_, prompt, timer_, settings_);
  KeyRegistration registration;
  registration.outcome = checkFirst ? flow.CheckAndRegister(mail, publicKey)
                                    : flow.Register(mail, password, publicKey);
  // The code is read on both paths, so it reflects whichever registration call the flow last made.
  registration.registrationCode = flow.LastRegistrationCode();
  return registration;
}

KeyFetch COnlineService::FetchKey(const std::string& address, const fs::path& outFile) {
  CServiceJob job(ui_, settings_);
  job.SetMode(CServiceJob::kModeFetchPublicKey);
  job.SetFetchAddress(address);
  job.SetOutputKeyPath(outFile);
  // Not completed gives Failed; a completed job with any code other than kFetchWritten gives
  // NotWritten.
  if (job.Run(timer_) != CServiceJob::Outcome::Completed) return KeyFetch::Failed;
  return job.ResultCode() == CServiceJob::kFetchWritten ? KeyFetch::Written : KeyFetch::NotWritten;
}

ServerKeySetup COnlineService::SetUpServerKey(const std::string& mail, const std::string& password,
                                              const fs::path& folder) {
  // The maker is passed by reference into the flow, so it must outlive the flow; both live on this
  // stack frame.
  CKeyStorePairMaker maker(ui_);
  CServerKeySetupFlow flow(ui_, timer_, settings_, maker);
  return flow.Run(mail, password, folder);
}

bool COnlineService::LogInForServerKey(const std::string& mail, const std::string& password) {
  CKeyStorePairMaker maker(ui_);
  // Each wizard step builds a new flow, so nothing the flow holds carries over from one call to
  // the next.
  return CServerKeySetupFlow(ui_, timer_, settings_, maker).Login(mail, password);
}

bool COnlineService::ServerKeyFolderUsable(const fs::path& folder, const std::string& mail) {
  CKeyStorePairMaker maker(ui_);
  return CServerKeySetupFlow(ui_, timer_, settings_, maker).CheckStorageFolder(folder, mail);
}

ServerKeySetup COnlineService::SetUpCheckedServerKey(const std::string& mail,
                                                     const std::string& password,
                                                     const fs::path& folder) {
  CKeyStorePairMaker maker(ui_);
  return CServerKeySetupFlow(ui_, timer_, settings_, maker).SetUp(folder, mail, password);
}

bool COnlineService::SelectServerKeyPair(const fs::path& appFolder, const ServerKeySetup& result) {
  CKeyStoreSession session(ui_, appFolder);
  // Load is used, not LoadKeyPair, so no key pair has to be selected yet; any status other than
  // Open gives false.
  if (session.Load() != SessionStatus::Open) return false;
  CKeyPairSelector selector(session.Keys(), session.Store(), ui_);
  // The owner page ignores its argument and always supplies the set-up's owner name and mail.
  selector.SetOwnerPage([&](const std::string&) {
    return std::optional<CKeyPairSelector::OwnerData>(
        CKeyPairSelector::OwnerData{result.ownerName, result.ownerMail});
  });
  return selector.SelectFiles(result.privateKeyFile, result.publicKeyFile) ==
         CKeyPairSelector::kSelected;
}

std::string COnlineService::PageUrl(int page, const fs::path& publicKey, const std::string& mail,
                                    const std::string& name) const {
  // The page URL is built from the base URL held in the copied settings.
  return BuildServicePageUrlFromSettings(settings_.baseUrl, page, publicKey, mail, name);
}

bool COnlineService::OpenRegistrationPage(const std::string& ownerName, const std::string& mail,
                                          const std::string& modulusText, long keyCreationTime) {
  return CKeyRegistrationFlow::OpenRegistrationPage(ui_, settings_, ownerName, mail, modulusText,
                                                    keyCreationTime);
}

// Static, so it uses no service settings or timer.
bool COnlineService::OpenPage(const std::string& url) { return OpenServicePage(url); }

}  // namespace sorvane::usecases
