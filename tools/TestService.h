#pragma once
// A small stand-in for the online key service: answers the client's requests from an
// in-memory account table over plain HTTP on 127.0.0.1, and misbehaves on request so that the
// client's failure paths can be shown and tested.
//
// Misbehaviour is chosen for every request (SetDefaultMisbehaviour, or the program's options)
// or per request by a path prefix in front of the usual path, which a test puts at the end of
// the base URL:  http://127.0.0.1:PORT/_/status=404,crlf/  Directives, comma separated:
//   status=N   reply with HTTP status N (the body is still sent)
//   hold=MS    wait MS milliseconds before replying ("hold" alone: 12000; at most 30000);
//              Stop() ends a held reply at once
//   crlf       append a carriage return and line feed to the body
//   pad=N      append N bytes "x" to the body (at most 1 MiB)
//   reply=TEXT reply TEXT (percent-decoded) instead of the usual body
//
// Requests besides the service's own:
//   /blob/?n=N          N bytes (at most 1 MiB) of a fixed pattern that includes zero bytes
//   /admin/?op=account&ma=M&pw=P[&pk=HEX][&status=WORD][&newer=1]   add or replace an account
//   /admin/?op=serverkey&ma=M&hex=HEX   give an account a server-generated key file
//   /admin/?op=quit     ask the program to end (see WaitForQuit)

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvane::tools {

struct TestAccount {
  std::string mail;
  std::string password;
  std::string publicKeyHex;            // registered modulus text; empty: no key
  std::vector<uint8_t> serverKeyFile;  // server-generated private-key file; empty: none
  std::string keyStatusReply;          // when set, the key-status reply for this account
  bool serviceKeyNewer = false;        // a different key counts as newer on the service
};

struct Misbehaviour {
  int status = 200;
  int holdMs = 0;
  bool trailingLineBreak = false;
  size_t padBytes = 0;
  bool overrideReply = false;
  std::string reply;
};

class CTestService {
 public:
  static constexpr int kDefaultHoldMs = 12000;
  static constexpr int kMaxHoldMs = 30000;
  static constexpr size_t kMaxBodyBytes = 1 << 20;

  CTestService() = default;
  ~CTestService();
  CTestService(const CTestService&) = delete;
  CTestService& operator=(const CTestService&) = delete;

  // Listens on 127.0.0.1:port (0: a port chosen by the system). false with a reason on error.
  bool Start(uint16_t port, std::string* error = nullptr);
  // Stops listening, ends held replies and waits for every connection to finish.
  void Stop();
  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const;

  void AddAccount(const TestAccount& account);
  bool FindAccount(const std::string& mail, TestAccount* out) const;
  void SetDefaultMisbehaviour(const Misbehaviour& m);

  struct Request {
    std::string target;  // path and query as received
    std::string userAgent;
  };
  std::vector<Request> Requests() const;

  // Blocks until "/admin/?op=quit" arrives, Stop() is called or timeoutMs passes (0: no
  // limit); true when a quit was asked for.
  bool WaitForQuit(int timeoutMs);

  // The answer to one request target (exposed for the program's own checks).
  struct Reply {
    int status = 200;
    std::string body;
    int holdMs = 0;
  };
  Reply Answer(const std::string& target);

  // "/blob/" content: byte i is (i * 7) mod 251.
  static std::string BlobPattern(size_t size);
  // The token the service hands out for a server-generated key.
  static std::string KeyToken(const std::vector<uint8_t>& keyFile);

 private:
  void AcceptLoop();
  void Serve(int fd);
  // Waits ms milliseconds; false when Stop() cut the wait short.
  bool Hold(int ms);

  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool quitAsked_ = false;
  std::vector<TestAccount> accounts_;
  Misbehaviour default_;
  std::vector<Request> requests_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
};

}  // namespace sorvane::tools
