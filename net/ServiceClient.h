#pragma once
// The client of the online key service: holds the parameters of one service job, issues the
// requests, reads the plain-text replies and leaves a result code and a step counter for the
// progress window. It never shows a message; the flows turn its codes into messages.
//
// Threads: the operations run on the job's worker thread; the window reads the step counter,
// result code, logged-in flag, busy flag and elapsed seconds from the user-interface thread.
// Those are atomics; everything else is set before the worker starts and read after it ends.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "net/HttpClient.h"

namespace sorvane {

class CServiceClient : public CHttpClient {
 public:
  // Reply words (compared with the whole body, exactly and case-sensitively).
  static constexpr const char* kReplyConnect = "connect";
  static constexpr const char* kReplySuccess = "success";
  static constexpr const char* kReplyFail = "fail";
  static constexpr const char* kReplyDbError = "dberr";
  static constexpr const char* kReplyNoKey = "nonkey";
  static constexpr const char* kReplyKeyRegistered = "keyreg";
  static constexpr const char* kReplySameKey = "samekeyreg";
  static constexpr const char* kReplyServiceKeyNewer = "passkeyold";
  static constexpr const char* kReplyPublicKeyRegistered = "pubkeyreg";

  // Result code after a failed connection check.
  static constexpr int kConnectFailed = 1;
  // Login: 0 logged in, 2 wrong address or password, 255 anything else.
  static constexpr int kLoginOk = 0;
  static constexpr int kLoginWrong = 2;
  static constexpr int kLoginSystemError = 255;
  // Registration result codes.
  static constexpr int kRegisterOk = 0;
  static constexpr int kRegisterNetwork = 3;
  static constexpr int kRegisterOther = 255;
  // Key-status result codes.
  static constexpr int kStatusNetwork = 1;
  static constexpr int kStatusWrongPassword = 2;
  static constexpr int kStatusDbError = 3;
  static constexpr int kStatusNoKey = 4;
  static constexpr int kStatusKeyCurrent = 5;
  static constexpr int kStatusSameKey = 6;
  static constexpr int kStatusServiceKeyNewer = 7;
  // Server key pair: 0 written, 2 wrong address or password, 4 no key generated, 5 a public
  // key is registered already; 1 the network failed, 255 the service sent something unusable
  // (nothing is written in these two cases).
  static constexpr int kServerKeyOk = 0;
  static constexpr int kServerKeyNetwork = 1;
  static constexpr int kServerKeyWrong = 2;
  static constexpr int kServerKeyNone = 4;
  static constexpr int kServerKeyPublicRegistered = 5;
  static constexpr int kServerKeyUnusable = 255;

  // A server-generated private-key file: 4-byte length 596, the private-key blob, creation
  // record.
  static constexpr size_t kServerKeyFileSize = 648;
  static constexpr size_t kPublicKeyFileSize = 152;

  CServiceClient() = default;
  ~CServiceClient() override;
  CServiceClient(const CServiceClient&) = delete;
  CServiceClient& operator=(const CServiceClient&) = delete;

  // "SORVANE Razid - build" followed by the build label of the catalogue.
  static std::string MakeUserAgent(const std::string& buildLabel);

  // Logged-in 0, step counter 0, busy 0; base URL (ending in "/") and user agent.
  void Init(const std::string& baseUrl, const std::string& buildLabel);

  // Both pass through the URL encoder and are kept in that form.
  void SetMailAndPassword(const std::string& mailAddress, const std::string& password);
  void SetKeyPath(const std::filesystem::path& keyPath) { keyPath_ = keyPath; }
  void SetOutputKeyPath(const std::filesystem::path& path) { outputKeyPath_ = path; }

  int StepCounter() const { return step_.load(); }
  void SetStepCounter(int step) { step_.store(step); }
  int ResultCode() const { return result_.load(); }
  void SetResultCode(int code) { result_.store(code); }
  int LoggedIn() const { return loggedIn_.load(); }
  bool Busy() const { return busy_.load() != 0; }
  // Whole seconds the current GET has been running; 0 when none runs.
  int ElapsedSeconds() const;

  const std::string& BaseUrl() const { return baseUrl_; }
  const std::string& EncodedMailAddress() const { return mail_; }
  const std::string& EncodedPassword() const { return password_; }
  const std::filesystem::path& KeyPath() const { return keyPath_; }
  const std::filesystem::path& OutputKeyPath() const { return outputKeyPath_; }

  // 1. Connection check: true when the service answers "connect"; else result code 1.
  bool ConnectCheck();
  // 2. Login: 0, 2 or 255 (see above); sets the logged-in flag, not the result code.
  int Login();
  // 3. Registers the public key of the key path. Returns the reply text; "fail" at once, with
  //    no request, when the key path names no readable key file.
  std::string RegisterPublicKey();
  // 4. Key status of the key path's key; sets and returns the result code (an unrecognised
  //    reply leaves it as it was).
  int KeyStatus();
  // 5. Fetches the registered public key of an address into outputFile (a 152-byte public-key
  //    file). 1 written; 0 on a network failure, a reply that is not exactly 256 hex digits,
  //    an address that cannot go into a URL unencoded, or a write failure (nothing written).
  int FetchPublicKey(const std::string& address, const std::filesystem::path& outputFile);
  // 6. Fetches a server-generated key pair into the output key path; returns the codes above
  //    for the caller to store as the result code.
  int FetchServerKeyPair();

 private:
  std::string TimedGetText(const std::string& url);
  int TimedGetBytes(const std::string& url, uint8_t* buffer, size_t capacity, size_t* received,
                    bool* tooLong);
  void BeginRequest();
  void EndRequest();
  void WipeCredentials();

  std::atomic<int> loggedIn_{0};
  std::atomic<int> step_{0};
  std::atomic<int> result_{0};
  std::filesystem::path outputKeyPath_;
  std::string mail_;
  std::string password_;
  std::filesystem::path keyPath_;
  std::string baseUrl_;
  std::atomic<int> busy_{0};
  std::atomic<uint32_t> startTick_{0};
};

}  // namespace sorvane
