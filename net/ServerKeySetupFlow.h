#pragma once
// CServerKeySetupFlow: setting up the user's key pair with the service's help, behind the
// three-page server key wizard (welcome, login, storage folder).
//
//   Login page, Next: the mail address must not be empty and the password must have at least
//     6 characters; then the service job checks the account (logged in: the wizard moves on).
//   Storage page, Finish: the folder must exist; the key name is the part of the mail address
//     before its first "@" with every "." and " " turned into "_"; no key file of that name
//     may be in the folder yet.
//   After the wizard: the service job fetches the key pair the service generated into
//     <folder>/<name>Private.vpri.
//     0: the public-key file <folder>/<name>.vpub is made from the private-key file.
//     4 or 5: (5 only after the user agreed) a key pair is made here under the same names and
//       registered with the service; a registration result 3 or 255 ends the program.
//
// The caller then makes the settings' user name and mail address the login mail address, the
// own key paths the two files, and lets the key store complete the key set (key list folder,
// personal data, self auth key).

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/common/UserInterface.h"
#include "net/LocalKeyPairMaker.h"
#include "net/ServiceSettings.h"

namespace sorvane {

class IServicePollTimer;

struct ServerKeySetup {
  enum class Outcome {
    KeyPairReady,   // both key files are in place (see fromService and registered)
    EndProgram,     // the program ends with exit code 0 after the messages shown
    Failed,         // the service gave no key pair (wrong password, network, system error)
    LoginRefused,   // Run only: the login page would stay (message shown)
    FolderRefused,  // Run only: the storage page would stay (message shown)
  };
  Outcome outcome = Outcome::Failed;
  int serverResult = -1;        // result code of the key-pair job; -1 when it did not complete
  int registrationResult = -1;  // result code of the registration job (results 4 and 5)
  bool fromService = false;     // the key pair is the one the service generated
  bool registered = false;      // a key pair made here was registered with the service
  bool declined = false;        // the user chose not to replace the key registered with the service
  std::string keyName;
  std::filesystem::path publicKeyFile;
  std::filesystem::path privateKeyFile;
  std::string ownerName;  // what the settings' user name becomes
  std::string ownerMail;  // what the settings' mail address becomes
};

class CServerKeySetupFlow {
 public:
  static constexpr size_t kMinPasswordLength = 6;  // characters
  static constexpr size_t kMaxKeyNameBytes = 60;   // in code page 932, as key names are stored

  CServerKeySetupFlow(IUserInterface& ui, IServicePollTimer& timer, const ServiceSettings& settings,
                      ILocalKeyPairMaker& keyPairMaker);

  // The login page's input rule (no message).
  static bool LoginInputAcceptable(const std::string& mailAddress, const std::string& password);
  // The login page's Next: the input rule (message when broken), then the account check.
  // true when the service accepted the login.
  bool Login(const std::string& mailAddress, const std::string& password);

  // The key name for a mail address (see the file comment).
  static std::string KeyNameFromMail(const std::string& mailAddress);
  // A key name that can name key files: 1 to 60 bytes, no control character and none of
  // / : * ? " < > | \ (a mail address may carry them before its "@").
  static bool IsUsableKeyName(const std::string& keyName);
  static std::filesystem::path PrivateKeyPath(const std::filesystem::path& folder,
                                              const std::string& keyName);
  static std::filesystem::path PublicKeyPath(const std::filesystem::path& folder,
                                             const std::string& keyName);

  // The storage page's Finish. true when the wizard may finish.
  bool CheckStorageFolder(const std::filesystem::path& folder, const std::string& mailAddress);

  // After the wizard (login and folder accepted).
  ServerKeySetup SetUp(const std::filesystem::path& folder, const std::string& mailAddress,
                       const std::string& password);

  // Every step in order, for a front end without wizard pages.
  ServerKeySetup Run(const std::string& mailAddress, const std::string& password,
                     const std::filesystem::path& folder);

  // The public-key file made from the first 152 bytes of a 648-byte private-key file (length
  // word 148, blob type 6, magic "RSA1"). false when the private-key file is not one or the
  // public-key file cannot be written (then it is not there).
  static bool WritePublicKeyFromPrivate(const std::filesystem::path& privateKeyFile,
                                        const std::filesystem::path& publicKeyFile);

 private:
  IUserInterface& ui_;
  IServicePollTimer& timer_;
  ServiceSettings settings_;
  ILocalKeyPairMaker& keyPairMaker_;
};

}  // namespace sorvane
