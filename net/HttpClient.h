#pragma once
// One HTTP(S) GET per call, on the calling thread, with a fresh libcurl handle each time: no
// connection, cookie or session state survives between requests.
//
// Transport rules: certificate and host-name checks stay on (system CA store); proxies come
// from the environment as libcurl reads them (http_proxy, https_proxy, no_proxy, all_proxy);
// plain http is accepted only for the loopback address (a local test or demonstration
// service), never for a remote host, because the service queries carry passwords.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/HttpFailure.h"

namespace sorvane {

struct HttpOptions {
  // Both limits lie beyond the 10-second watchdog of the service progress window, so that a
  // hanging request is reported by the watchdog; they only make sure the worker thread ends.
  long connectTimeoutSeconds = 20;
  long totalTimeoutSeconds = 40;
  // A text reply longer than this is a failure (the service's replies are short words, a
  // 256-digit key or a key hash).
  size_t maxTextBytes = 64 * 1024;
};

class CHttpClient {
 public:
  // What GetText returns for every failure.
  static constexpr const char* kHttpError = "httperror";

  CHttpClient() = default;
  virtual ~CHttpClient() = default;
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  void SetUserAgent(const std::string& userAgent) { userAgent_ = userAgent; }
  const std::string& UserAgent() const { return userAgent_; }
  void SetOptions(const HttpOptions& options) { options_ = options; }
  const HttpOptions& Options() const { return options_; }

  // The whole reply body (zero bytes included), or "httperror" when the status is not 200,
  // the transport fails, the URL is refused or the body is longer than maxTextBytes.
  // LastFailure() then says which.
  std::string GetText(const std::string& url) const;

  // Copies the reply body into buffer and returns 1, with the body length in *received when
  // given. Returns 0 on the failures of GetText and when the body is longer than capacity
  // (then *tooLong is set when given); nothing is ever written at or beyond buffer[capacity].
  int GetBytes(const std::string& url, uint8_t* buffer, size_t capacity, size_t* received = nullptr,
               bool* tooLong = nullptr) const;

  // What went wrong with the last GetText or GetBytes; kind None after a success. A client
  // serves one thread at a time (a job's worker); others read this after that thread ended.
  const HttpFailure& LastFailure() const { return lastFailure_; }

  // Stops the request in progress on another thread (within about a second: libcurl's progress
  // callback) and makes every later request of this client fail at once (kind Aborted).
  void Abort() { aborted_.store(true); }

  // https anywhere; http only to 127.0.0.0/8, ::1 or "localhost".
  static bool IsPermittedUrl(const std::string& url);
  // The host part of a URL (brackets removed for IPv6), or empty when it cannot be parsed.
  static std::string HostOf(const std::string& url);

 private:
  std::string userAgent_;
  HttpOptions options_;
  mutable HttpFailure lastFailure_;
  std::atomic<bool> aborted_{false};
};

}  // namespace sorvane
