/*
 * Runs one HTTP(S) GET at a time through libcurl's easy interface and records what went wrong in
 * an HttpFailure. GetText and GetBytes each build a Sink (a growing string or a fixed caller
 * buffer) and hand it to Perform. Perform checks the abort flag and the URL rule, sets up a fresh
 * handle, and lets OnBody fill the sink while OnProgress polls the abort flag. It then turns the
 * libcurl result, HTTP status and overflow flag into one failure kind, which the calling method
 * stores in lastFailure_. IsPermittedUrl, HostOf and Perform all read URLs through ParseUrl, which
 * runs libcurl's global init once per process first.
 */
#include "net/HttpClient.h"

#include <curl/curl.h>

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace sorvane {
namespace {

// std::call_once makes the global init run exactly once even when several worker threads start
// requests together.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlString {
  char* text = nullptr;
  ~CurlString() { curl_free(text); }
};

// Uses libcurl's own URL parser, so the scheme and host judged here are the ones libcurl will
// connect to. On any parse failure the out-parameters are left untouched.
bool ParseUrl(const std::string& url, std::string* scheme, std::string* host) {
  GlobalInitOnce();
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return false;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  CurlString s, h;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &s.text, 0) != CURLUE_OK) return false;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &h.text, 0) != CURLUE_OK) return false;
  *scheme = s.text;
  std::string hostText = h.text;
  // Strips the brackets around a bracketed IPv6 host, e.g. "[::1]" becomes "::1", which
  // IsLoopbackHost then matches.
  if (hostText.size() >= 2 && hostText.front() == '[' && hostText.back() == ']')
    hostText = hostText.substr(1, hostText.size() - 2);
  *host = hostText;
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  // 127.0.0.0/8 written as a dotted quad.
  if (host.compare(0, 4, "127.") != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

// Where the body goes while it arrives.
struct Sink {
  // Text form.
  std::string* text = nullptr;
  size_t maxText = 0;
  // Byte form.
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  bool overflow = false;
};

// Exactly one of text or buffer is used; text wins when set. Returning fewer bytes than were
// handed over makes libcurl stop the transfer with a write error.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  const size_t n = size * count;  // libcurl guarantees this does not overflow
  if (n == 0) return 0;
  try {
    if (sink->text != nullptr) {
      // The room is computed by subtraction, so no sum can overflow. Example: with maxText 65536
      // and 65000 bytes held, a 1000-byte chunk exceeds the 536 left, so overflow is set.
      if (n > sink->maxText - sink->text->size()) {
        sink->overflow = true;
        return 0;  // stops the transfer
      }
      sink->text->append(data, n);
      return n;
    }
    if (n > sink->capacity - sink->used) {
      sink->overflow = true;
      return 0;
    }
    std::memcpy(sink->buffer + sink->used, data, n);
    sink->used += n;
    return n;
  } catch (...) {
    return 0;
  }
}

// libcurl's progress callback: a non-zero answer stops the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

HttpFailure Failed(HttpFailure::Kind kind, std::string detail = std::string(), long status = 0) {
  HttpFailure failure;
  failure.kind = kind;
  failure.detail = std::move(detail);
  failure.status = status;
  return failure;
}

// Runs one GET into the sink; kind None on success. TooLong: a 200 reply whose body did not
// fit.
HttpFailure Perform(const std::string& url, const std::string& userAgent,
                    const HttpOptions& options, const std::atomic<bool>& aborted, Sink& sink) {
  // Checked before any handle exists, so a client that was already aborted fails without touching
  // the network.
  if (aborted.load()) return Failed(HttpFailure::Kind::Aborted);
  if (!CHttpClient::IsPermittedUrl(url)) return Failed(HttpFailure::Kind::Refused);
  std::string scheme, host;
  // Parsed again to get the host for the loopback proxy rule below.
  if (!ParseUrl(url, &scheme, &host)) return Failed(HttpFailure::Kind::Refused);

  EasyHandle easy(curl_easy_init());
  if (!easy) return Failed(HttpFailure::Kind::Transport, curl_easy_strerror(CURLE_FAILED_INIT));
  CURL* h = easy.get();
  // libcurl writes its detailed error message here; the zero fill lets an empty message be
  // detected after perform.
  char errorText[CURL_ERROR_SIZE] = {};
  bool ok = curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // Redirects are followed only onto https, so a password never leaves in the clear.
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;  // worker threads
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT, options.totalTimeoutSeconds) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &aborted) == CURLE_OK;
  // A loopback service is reached directly even when the environment names a proxy.
  if (IsLoopbackHost(host)) ok = ok && curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK;
  // Any setopt that failed is reported with the init-failure text, because the chain does not keep
  // which option failed.
  if (!ok) return Failed(HttpFailure::Kind::Transport, curl_easy_strerror(CURLE_FAILED_INIT));

  const CURLcode result = curl_easy_perform(h);
  if (result == CURLE_ABORTED_BY_CALLBACK) return Failed(HttpFailure::Kind::Aborted);
  long status = 0;
  // status stays 0 when no HTTP response arrived, e.g. on a refused connection.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A status arrived: the service was reached, whatever happened to the body afterwards.
  if (status != 0 && status != 200) return Failed(HttpFailure::Kind::Status, std::string(), status);
  if (sink.overflow) return Failed(HttpFailure::Kind::TooLong);
  if (result != CURLE_OK) {
    return Failed(HttpFailure::Kind::Transport,
                  errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
  }
  // Only status 0 with CURLE_OK can reach this line, since any other non-200 status returned
  // above.
  if (status != 200) return Failed(HttpFailure::Kind::Transport, curl_easy_strerror(result));
  return HttpFailure();
}

}  // namespace

// The try block turns allocation failures in ParseUrl's string copies into a refusal.
bool CHttpClient::IsPermittedUrl(const std::string& url) {
  try {
    std::string scheme, host;
    if (!ParseUrl(url, &scheme, &host)) return false;
    if (scheme == "https") return !host.empty();
    if (scheme == "http") return IsLoopbackHost(host);
    return false;
  } catch (...) {
    return false;
  }
}

std::string CHttpClient::HostOf(const std::string& url) {
  try {
    std::string scheme, host;
    if (!ParseUrl(url, &scheme, &host)) return std::string();
    return host;
  } catch (...) {
    return std::string();
  }
}

// lastFailure_ is mutable so that this const method can record the outcome. The body is handed
// back only when the kind is None.
std::string CHttpClient::GetText(const std::string& url) const {
  try {
    std::string body;
    Sink sink;
    sink.text = &body;
    sink.maxText = options_.maxTextBytes;
    lastFailure_ = Perform(url, userAgent_, options_, aborted_, sink);
    if (lastFailure_.kind != HttpFailure::Kind::None) return kHttpError;
    return body;
  } catch (const std::exception& e) {
    lastFailure_ = Failed(HttpFailure::Kind::Transport, e.what());
    return kHttpError;
  } catch (...) {
    lastFailure_ = Failed(HttpFailure::Kind::Transport);
    return kHttpError;
  }
}

int CHttpClient::GetBytes(const std::string& url, uint8_t* buffer, size_t capacity,
                          size_t* received, bool* tooLong) const {
  // The out-parameters are reset first, so every failure path leaves *received at 0 and *tooLong
  // false unless set below.
  if (received != nullptr) *received = 0;
  if (tooLong != nullptr) *tooLong = false;
  // Returns before any request, so lastFailure_ keeps the previous request's value. A null buffer
  // with capacity 0 is allowed: an empty body succeeds and any longer body counts as TooLong.
  if (buffer == nullptr && capacity != 0) return 0;
  try {
    Sink sink;
    sink.buffer = buffer;
    sink.capacity = capacity;
    lastFailure_ = Perform(url, userAgent_, options_, aborted_, sink);
    if (lastFailure_.kind != HttpFailure::Kind::None) {
      if (tooLong != nullptr) *tooLong = lastFailure_.kind == HttpFailure::Kind::TooLong;
      return 0;
    }
    if (received != nullptr) *received = sink.used;
    return 1;
  } catch (const std::exception& e) {
    lastFailure_ = Failed(HttpFailure::Kind::Transport, e.what());
    return 0;
  } catch (...) {
    lastFailure_ = Failed(HttpFailure::Kind::Transport);
    return 0;
  }
}

}  // namespace sorvane
