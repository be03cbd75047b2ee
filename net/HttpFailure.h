#pragma once
// HttpFailure: what went wrong with the last request of an HTTP client. The reply word stays
// "httperror" for every failure (the flows compare it); this record says what happened, so
// that the user is told whether the service could not be reached at all (with libcurl's own
// reason) or answered with an HTTP status other than 200.

#include <string>

namespace sorvane {

struct HttpFailure {
  enum class Kind {
    None,       // the last request succeeded, or none was made
    Refused,    // the URL may not be fetched (plain http to a remote host, another scheme)
    Transport,  // no connection, or the transfer broke off; detail is libcurl's error text
    Status,     // the service answered with status, which is not 200
    TooLong,    // the reply was longer than the limit
    Aborted,    // the request was stopped by the user (see CHttpClient::Abort)
  };
  Kind kind = Kind::None;
  long status = 0;
  std::string detail;
};

// The message for a request to host that failed. None (the service answered 200 with a reply
// it should not give) reads as an unexpected reply.
std::string HttpFailureText(const HttpFailure& failure, const std::string& host);

}  // namespace sorvane
