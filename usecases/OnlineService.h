#pragma once
// COnlineService: the online key service as either front end uses it: the connection check,
// the key status and registration, fetching a registered key, the server key set-up (with the
// new key pair made the selected one) and the service's pages.

#include <filesystem>
#include <string>

#include "net/KeyRegistrationFlow.h"
#include "net/ServerKeySetupFlow.h"
#include "net/ServicePollTimer.h"
#include "net/ServiceSettings.h"

namespace sorvane {
class IUserInterface;
class IPasswordPrompt;
}  // namespace sorvane

namespace sorvane::usecases {

struct ConnectionCheck {
  enum class Status {
    Connected,
    Unreachable,  // hostName did not answer as the service does (nothing reported)
    Failed,       // the job did not complete (reported)
  };
  Status status = Status::Failed;
  std::string hostName;
  std::string failureText;  // Unreachable: what went wrong, for the user
};

struct KeyRegistration {
  KeyRegistrationOutcome outcome = KeyRegistrationOutcome::RegistrationFailed;
  int registrationCode = -1;  // the service's last registration result code (-1: none)
};

enum class KeyFetch {
  Written,
  NotWritten,  // the service gave no key (nothing reported)
  Failed,      // the job did not complete (reported)
};

class COnlineService {
 public:
  // timer: the 500 ms timer of every service job of this object (a progress window); null
  // waits in real time without a window (the command-line tool).
  COnlineService(IUserInterface& ui, const ServiceSettings& settings,
                 IServicePollTimer* timer = nullptr)
      : ui_(ui), settings_(settings), timer_(timer != nullptr ? *timer : steadyTimer_) {}
  // timer_ may refer to this object's own steadyTimer_.
  COnlineService(const COnlineService&) = delete;
  COnlineService& operator=(const COnlineService&) = delete;

  ConnectionCheck CheckConnection();

  // checkFirst: the key status first, registration only when the key is not registered yet;
  // else a registration with the password given.
  KeyRegistration RegisterKey(IPasswordPrompt& prompt, const std::string& mail,
                              const std::string& password, const std::filesystem::path& publicKey,
                              bool checkFirst);

  // The public key registered for address, written to outFile.
  KeyFetch FetchKey(const std::string& address, const std::filesystem::path& outFile);

  // The server key set-up into folder: the service's key pair, or one made here and registered.
  ServerKeySetup SetUpServerKey(const std::string& mail, const std::string& password,
                                const std::filesystem::path& folder);
  // The same set-up in the steps of the server key wizard: the login page's Next (input rule,
  // then the account check), the storage page's Finish (the folder check), and the set-up
  // after the wizard. The first two are false after a message: the page stays.
  bool LogInForServerKey(const std::string& mail, const std::string& password);
  bool ServerKeyFolderUsable(const std::filesystem::path& folder, const std::string& mail);
  ServerKeySetup SetUpCheckedServerKey(const std::string& mail, const std::string& password,
                                       const std::filesystem::path& folder);

  // Makes the key pair of a finished server key set-up the selected one in appFolder, as after
  // the key-set wizard: the settings name its files, and its key list folder is set up with the
  // login mail address as owner name and e-mail address. False after a message.
  bool SelectServerKeyPair(const std::filesystem::path& appFolder, const ServerKeySetup& result);

  // The URL of a service page (kServicePageRegister, kServicePageMine) for publicKey.
  std::string PageUrl(int page, const std::filesystem::path& publicKey, const std::string& mail,
                      const std::string& name) const;
  // The public-key registration window's OK: the owner's name and mail address must not be
  // empty (false after a message: the window stays), then the registration page is opened with
  // the key text, the address as typed, the name and the key file's creation time.
  bool OpenRegistrationPage(const std::string& ownerName, const std::string& mail,
                            const std::string& modulusText, long keyCreationTime);
  // Opens url in the user's web browser; false when none could be started.
  static bool OpenPage(const std::string& url);

 private:
  IUserInterface& ui_;
  ServiceSettings settings_;
  CSteadyPollTimer steadyTimer_;
  IServicePollTimer& timer_;
};

}  // namespace sorvane::usecases
