#include "tools/TestService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace sorvane::tools {
namespace {

using Query = std::map<std::string, std::string>;

// Returns the digit value 0 to 15 of one hex character in either case, or -1, which callers test
// as the sign of a bad digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Query-value decoding: "+" is a space, "%XX" a byte.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Example: "%4a" gives 4*16+10 = 74, and i then skips the two digits; a '%' without two hex
      // digits after it, such as "%zz" or a trailing "%4", is copied as it stands.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits on '&' and then at the first '=' of each pair. A pair without '=' maps to an empty value,
// empty pairs as in "a&&b" are skipped, and a repeated key keeps its last value. Example:
// "pw=a+b&x" gives {pw: "a b", x: ""}.
Query ParseQuery(const std::string& query) {
  Query q;
  size_t pos = 0;
  // The <= lets the loop run once after the last '&', so the final pair is read; pos = end + 1
  // then passes the size and ends it. An empty query runs once with an empty pair.
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(pos, end - pos);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        q[PercentDecode(pair)] = "";
      } else {
        q[PercentDecode(pair.substr(0, eq))] = PercentDecode(pair.substr(eq + 1));
      }
    }
    pos = end + 1;
  }
  return q;
}

// A missing key reads as an empty string, so callers cannot tell an absent parameter from an empty
// one.
std::string Get(const Query& q, const char* key) {
  const auto it = q.find(key);
  return it == q.end() ? std::string() : it->second;
}

// True for an empty string too; FromHex and the key check add their own length tests.
bool IsHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  // Odd length or any non-hex character yields an empty vector, the same as empty input, and
  // callers treat empty as a bad key.
  if (text.size() % 2 != 0 || !IsHex(text)) return bytes;
  for (size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
  return bytes;
}

// Accepts only a whole decimal number with nothing after it, not negative and not out of range;
// anything else, an empty text included, gives fallback. Example: "12x" or "-5" yields fallback.
long ParseNumber(const std::string& text, long fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v < 0) return fallback;
  return v;
}

// Statuses without their own phrase, such as one chosen by a status directive, get the generic
// word "Status".
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Loops because send may write only part of the data; an interrupted call is retried and any other
// error ends with false. MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE.
bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Stops and joins every thread before the members they use are destroyed.
CTestService::~CTestService() { Stop(); }

std::string CTestService::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool CTestService::Start(uint16_t port, std::string* error) {
  // On any failure, records the failing call with errno's text and closes the socket, so a later
  // Start can try again.
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  // A second Start while already listening succeeds without changing anything.
  if (listenFd_ >= 0) return true;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("socket");
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from outside
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("bind");
  if (::listen(listenFd_, 16) != 0) return fail("listen");
  socklen_t length = sizeof address;
  // With port 0 the system picks the port, so the real one is read back for Port and BaseUrl.
  if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail("getsockname");
  port_ = ntohs(address.sin_port);
  // The pipe lets Stop wake the accept thread out of its unbounded poll.
  if (::pipe2(wakeFd_, O_CLOEXEC) != 0) return fail("pipe");
  // Reset here so the service can be started again after a Stop.
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void CTestService::Stop() {
  // Without a running accept thread there is nothing to stop, so a second Stop, or the destructor
  // after Stop, returns at once.
  if (!acceptThread_.joinable()) return;
  stopping_ = true;
  {
    // Notifying under the mutex means a thread in Hold or WaitForQuit either sees stopping_ before
    // it waits or is already waiting and gets the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
  const char byte = 0;
  (void)!::write(wakeFd_[1], &byte, 1);
  // The accept thread is joined before the worker list is taken, so no worker can be added
  // afterwards.
  acceptThread_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Workers are joined outside the lock because Serve and Answer take the same mutex.
    workers.swap(workers_);
  }
  for (Worker& w : workers) w.thread.join();
  ::close(listenFd_);
  ::close(wakeFd_[0]);
  ::close(wakeFd_[1]);
  listenFd_ = wakeFd_[0] = wakeFd_[1] = -1;
}

void CTestService::AcceptLoop() {
  while (!stopping_) {
    // Waits with no timeout on the listening socket and the wake pipe; a byte on the pipe, or
    // stopping_, ends the loop.
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stopping_ || (fds[1].revents & POLLIN) != 0) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and polling resumes.
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Join connections that have finished so the list stays short in a long demonstration.
    for (auto it = workers_.begin(); it != workers_.end();) {
      // done is set only after Serve returns, so joining here waits at most for the thread's last
      // step.
      if (it->done->load()) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    // The flag is shared between the worker entry and the thread's lambda, so each side can reach
    // it whichever finishes first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([this, fd, done] {
                          Serve(fd);
                          done->store(true);
                        }),
                        done});
  }
}

// Returns true when the full time passed; wait_for with a predicate returns the predicate's value,
// so a stop makes the result false.
bool CTestService::Hold(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, std::chrono::milliseconds(ms),
                            [this] { return stopping_.load(); });
}

void CTestService::Serve(int fd) {
  // A client that stalls while sending its request is dropped after a few seconds.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request;
  char buffer[2048];
  // Reads until the blank line that ends the headers or until 16384 bytes; a timeout, close or
  // error also ends the reading, and whatever arrived is parsed as it is.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
    // Not a request line (a TLS handshake, for one): drop the connection at once.
    if (request[0] < 'A' || request[0] > 'Z') break;
  }

  Reply reply;
  // A request with no line break, an empty one included, gets a 400.
  const size_t lineEnd = request.find("\r\n");
  const std::string line = request.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  // With no first space the second search starts at 0, and the request is still rejected below
  // because sp1 is npos.
  const size_t sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
  if (lineEnd == std::string::npos || sp1 == std::string::npos || sp2 == std::string::npos) {
    reply.status = 400;
    reply.body = "bad request";
  } else if (line.substr(0, sp1) != "GET") {
    reply.status = 405;
    reply.body = "only GET";
  } else {
    // Example: "GET /api/?c=login HTTP/1.1" gives the target "/api/?c=login".
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string agent;
    const std::string key = "\r\nuser-agent:";
    // The header name is matched case-insensitively on a lowered copy with the same offsets, while
    // the value is cut from the original text after its leading spaces. The key's leading line
    // break keeps the request line from matching.
    std::string lower = request;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t at = lower.find(key);
    if (at != std::string::npos) {
      const size_t start = request.find_first_not_of(' ', at + key.size());
      const size_t end = request.find("\r\n", at + key.size());
      if (start != std::string::npos && end != std::string::npos && start <= end)
        agent = request.substr(start, end - start);
    }
    {
      // Every well-formed GET is logged before Answer, so Requests also lists requests whose
      // replies are held or cut short.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({target, agent});
    }
    reply = Answer(target);
  }

  // A held reply that Stop() cut short is never sent; every other reply is.
  if (reply.holdMs <= 0 || Hold(reply.holdMs)) {
    // Connection: close, together with the close below, means one request per connection;
    // Content-Length counts the body after every misbehaviour, padding included.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       ReasonPhrase(reply.status) + "\r\nContent-Type: text/plain\r\n" +
                       "Content-Length: " + std::to_string(reply.body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    // The body goes out only if the whole head was sent.
    if (SendAll(fd, head)) SendAll(fd, reply.body);
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

// Mail is the key: an account with the same mail is replaced whole, otherwise the account is
// appended.
void CTestService::AddAccount(const TestAccount& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (TestAccount& a : accounts_) {
    if (a.mail == account.mail) {
      a = account;
      return;
    }
  }
  accounts_.push_back(account);
}

// out may be null to test only for presence; otherwise it receives a copy made under the lock.
bool CTestService::FindAccount(const std::string& mail, TestAccount* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const TestAccount& a : accounts_) {
    if (a.mail == mail) {
      if (out != nullptr) *out = a;
      return true;
    }
  }
  return false;
}

void CTestService::SetDefaultMisbehaviour(const Misbehaviour& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  default_ = m;
}

std::vector<CTestService::Request> CTestService::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// A timeoutMs of zero or below waits with no limit. Since quitAsked_ is never reset, once a quit
// was asked every later call returns true at once, while a Stop or timeout without a quit returns
// false.
bool CTestService::WaitForQuit(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return quitAsked_ || stopping_.load(); };
  if (timeoutMs > 0) {
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  } else {
    changed_.wait(lock, ready);
  }
  return quitAsked_;
}

// Example: byte 40 is 280 mod 251 = 29; byte 0 is zero, and zero recurs every 251 bytes.
std::string CTestService::BlobPattern(size_t size) {
  std::string blob(size, '\0');
  for (size_t i = 0; i < size; ++i) blob[i] = static_cast<char>((i * 7) % 251);
  return blob;
}

std::string CTestService::KeyToken(const std::vector<uint8_t>& keyFile) {
  // FNV-1a: a stable name for the key, nothing more.
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : keyFile) {
    h ^= b;
    h *= 1099511628211ull;
  }
  char text[17];
  // Sixteen zero-padded lowercase hex digits plus the terminator fill the 17-byte buffer.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

CTestService::Reply CTestService::Answer(const std::string& fullTarget) {
  // A copy of the default, taken under the lock, so that directives change this request only.
  Misbehaviour m;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    m = default_;
  }
  std::string target = fullTarget;
  // Per-request directives: "/_/d1,d2/" in front of the usual path.
  if (target.compare(0, 3, "/_/") == 0) {
    const size_t end = target.find('/', 3);
    const std::string directives =
        target.substr(3, end == std::string::npos ? std::string::npos : end - 3);
    target = end == std::string::npos ? "/" : target.substr(end);
    size_t pos = 0;
    while (pos <= directives.size()) {
      size_t comma = directives.find(',', pos);
      if (comma == std::string::npos) comma = directives.size();
      const std::string d = directives.substr(pos, comma - pos);
      const size_t eq = d.find('=');
      const std::string name = d.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : d.substr(eq + 1);
      if (name == "status") {
        // Missing or bad values fall back: status to 200, hold to kDefaultHoldMs, pad to 0, and
        // status is capped at 999. Unknown directive names are ignored.
        m.status = static_cast<int>(std::min(ParseNumber(value, 200), 999L));
      } else if (name == "hold") {
        m.holdMs = static_cast<int>(ParseNumber(value, kDefaultHoldMs));
      } else if (name == "crlf") {
        m.trailingLineBreak = true;
      } else if (name == "pad") {
        m.padBytes = static_cast<size_t>(ParseNumber(value, 0));
      } else if (name == "reply") {
        m.overrideReply = true;
        m.reply = PercentDecode(value);
      }
      pos = comma + 1;
    }
  }
  const size_t qmark = target.find('?');
  const std::string path = target.substr(0, qmark);
  // Everything before '?' is the path; with no '?' the whole target is the path and the query is
  // empty.
  const Query q = ParseQuery(qmark == std::string::npos ? "" : target.substr(qmark + 1));

  Reply reply;
  std::string body;
  // The lock stays held through the branches below because account hands out pointers into
  // accounts_; it is released only around work that needs no table or that locks the mutex itself.
  std::unique_lock<std::mutex> lock(mutex_);
  // Matches on the "ma" parameter, and on "pw" too when checkPassword is set; an absent parameter
  // reads as empty and is compared as such.
  auto account = [&](bool checkPassword) -> TestAccount* {
    const std::string mail = Get(q, "ma");
    for (TestAccount& a : accounts_) {
      if (a.mail == mail && (!checkPassword || a.password == Get(q, "pw"))) return &a;
    }
    return nullptr;
  };

  if (path == "/") {
    if (Get(q, "action_api_common_connectcheck") == "true") {
      body = "connect";
    } else if (Get(q, "action_api_key_regkey") == "true") {
      TestAccount* a = account(true);
      const std::string key = Get(q, "pubkey");
      // A key is stored only when it is exactly 256 hex digits and the password matches.
      if (a == nullptr || key.size() != 256 || !IsHex(key)) {
        body = "fail";
      } else {
        a->publicKeyHex = key;
        body = "success";
      }
    } else if (Get(q, "action_api_key_getkey") == "true") {
      TestAccount* a = account(false);
      // Unlike regkey, getkey needs only the mail, no password.
      body = (a == nullptr || a->publicKeyHex.empty()) ? "nonkey" : a->publicKeyHex;
    } else {
      reply.status = 404;
      body = "unknown request";
    }
  } else if (path == "/api/") {
    const std::string c = Get(q, "c");
    // Every /api/ command looks the account up with its password.
    TestAccount* a = account(true);
    if (c == "login") {
      body = a != nullptr ? "success" : "fail";
    } else if (c == "getkeystatus") {
      if (a == nullptr) {
        body = "fail";
      } else if (!a->keyStatusReply.empty()) {
        body = a->keyStatusReply;
      } else if (a->publicKeyHex.empty()) {
        body = "nonkey";
      } else if (a->publicKeyHex == Get(q, "pk")) {
        body = "samekeyreg";
      } else {
        body = a->serviceKeyNewer ? "passkeyold" : "keyreg";
      }
    } else if (c == "getsrvgenkey") {
      // Without srvkeyhash the token of the stored file is handed out; with it, the file itself
      // comes back only when the token equals KeyToken of that file.
      const auto hash = q.find("srvkeyhash");
      if (a == nullptr) {
        body = "fail";
      } else if (hash != q.end()) {
        if (!a->serverKeyFile.empty() && hash->second == KeyToken(a->serverKeyFile)) {
          // The file is returned as raw bytes, zero bytes included.
          body.assign(a->serverKeyFile.begin(), a->serverKeyFile.end());
        } else {
          reply.status = 404;
          body = "no such key";
        }
      } else if (!a->serverKeyFile.empty()) {
        body = KeyToken(a->serverKeyFile);
      } else if (!a->publicKeyHex.empty()) {
        body = "pubkeyreg";
      } else {
        body = "nonkey";
      }
    } else {
      reply.status = 404;
      body = "unknown request";
    }
  } else if (path == "/blob/") {
    lock.unlock();
    // n is capped at kMaxBodyBytes; a missing or bad n gives an empty body.
    body = BlobPattern(
        std::min<size_t>(static_cast<size_t>(ParseNumber(Get(q, "n"), 0)), kMaxBodyBytes));
    lock.lock();
  } else if (path == "/admin/") {
    const std::string op = Get(q, "op");
    if (op == "account") {
      TestAccount a;
      a.mail = Get(q, "ma");
      a.password = Get(q, "pw");
      a.publicKeyHex = Get(q, "pk");
      a.keyStatusReply = Get(q, "status");
      a.serviceKeyNewer = Get(q, "newer") == "1";
      // AddAccount locks the mutex itself, so the lock is released around the call; an account
      // with the same mail is replaced.
      lock.unlock();
      AddAccount(a);
      lock.lock();
      body = "ok";
    } else if (op == "serverkey") {
      TestAccount* a = account(false);
      // FromHex gives an empty vector for odd-length or non-hex text, which is reported the same
      // as a missing account.
      std::vector<uint8_t> key = FromHex(Get(q, "hex"));
      if (a == nullptr || key.empty()) {
        reply.status = 400;
        body = "no such account or bad key";
      } else {
        a->serverKeyFile = std::move(key);
        body = "ok";
      }
    } else if (op == "quit") {
      // Notified under the lock, so a WaitForQuit in progress wakes and sees the flag.
      quitAsked_ = true;
      changed_.notify_all();
      body = "bye";
    } else {
      reply.status = 400;
      body = "unknown op";
    }
  } else if (path == "/d/" || path == "/m/") {
    body = "page " + path;
  } else {
    reply.status = 404;
    body = "not found";
  }
  lock.unlock();

  // Misbehaviour applies after the normal answer in a fixed order: replace, then line break, then
  // padding, so padding follows the line break.
  if (m.overrideReply) body = m.reply;
  if (m.trailingLineBreak) body += "\r\n";
  if (m.padBytes > 0) body.append(std::min(m.padBytes, kMaxBodyBytes), 'x');
  // A misbehaviour status of 200 keeps the answer's own status, such as 404 for an unknown path.
  if (m.status != 200) reply.status = m.status;
  // Example: hold=60000 becomes 30000.
  reply.holdMs = std::min(m.holdMs, kMaxHoldMs);
  reply.body = std::move(body);
  return reply;
}

}  // namespace sorvane::tools
