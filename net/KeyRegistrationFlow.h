#pragma once
// CKeyRegistrationFlow: the key status check of the user's own public key with its follow-up
// registration, started from the main window and from the QR code window, and the plain
// registration. Also the check of the public-key registration window before it opens the
// service's registration page in the browser.
//
// Check and register:
//   1. ask the password (cancel stops);
//   2. run the service job in the key-status mode with the mail address, the password and the
//      own public-key file; a job that did not complete shows ServiceInterrupted;
//   3. by result code: 1 network message; 2 wrong-password message, then back to 1; 3 server
//      fault; 5 and 7 ask whether to register; 6 already registered; anything else registers;
//   4. register: the same job in the registration mode; result 0 shows the upload message.

#include <filesystem>
#include <string>

#include "core/common/UserInterface.h"
#include "net/PasswordPrompt.h"
#include "net/ServiceSettings.h"

namespace sorvane {

class IServicePollTimer;

enum class KeyRegistrationOutcome {
  KeyFileUnreadable,   // the own public-key file cannot be read (nothing was sent)
  PromptCancelled,     // the password prompt was cancelled
  WrongPassword,       // the prompt was cancelled after the service refused a password
  Interrupted,         // a service job did not complete (watchdog, cancel)
  NetworkUnavailable,  // key status 1
  ServerFault,         // key status 3
  AlreadyRegistered,   // key status 6
  Declined,            // the user answered no to the registration question
  Registered,          // registration result 0
  RegistrationFailed,  // registration completed with another result code
};

class CKeyRegistrationFlow {
 public:
  CKeyRegistrationFlow(IUserInterface& ui, IPasswordPrompt& prompt, IServicePollTimer& timer,
                       const ServiceSettings& settings);

  KeyRegistrationOutcome CheckAndRegister(const std::string& mailAddress,
                                          const std::filesystem::path& publicKeyFile);

  // Registration alone, with a password the caller already has.
  KeyRegistrationOutcome Register(const std::string& mailAddress, const std::string& password,
                                  const std::filesystem::path& publicKeyFile);

  // The last key-status result code and the last registration result code (-1: none yet).
  int LastStatusCode() const { return lastStatus_; }
  int LastRegistrationCode() const { return lastRegistration_; }

  // The registration window's OK: the owner's name and mail address must not be empty (a
  // message names the missing one and false keeps the window open); then the service's
  // registration page is opened with the key text, the address as typed, the name and the key
  // file's creation time. true when the window may close.
  static bool OpenRegistrationPage(IUserInterface& ui, const ServiceSettings& settings,
                                   const std::string& ownerName, const std::string& mailAddress,
                                   const std::string& modulusText, long keyCreationTime);

 private:
  // Whether the public-key file can be read as a key; tells the user when it cannot.
  bool KeyFileUsable(const std::filesystem::path& publicKeyFile);

  IUserInterface& ui_;
  IPasswordPrompt& prompt_;
  IServicePollTimer& timer_;
  ServiceSettings settings_;
  int lastStatus_ = -1;
  int lastRegistration_ = -1;
};

}  // namespace sorvane
