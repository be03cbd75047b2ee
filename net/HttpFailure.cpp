/*
 * Turns a recorded request failure into the user's message text for the given host.
 */
#include "net/HttpFailure.h"

#include "texts/Catalogue.h"

namespace sorvane {

std::string HttpFailureText(const HttpFailure& failure, const std::string& host) {
  switch (failure.kind) {
    case HttpFailure::Kind::Refused:
      return TrFormat(TextId::ServiceUrlRefused, host.c_str());
    case HttpFailure::Kind::Transport:
      return TrFormat(TextId::ServiceConnectFailedCause, host.c_str(), failure.detail.c_str());
    case HttpFailure::Kind::Status:
      return TrFormat(TextId::ServiceHttpStatus, host.c_str(), failure.status);
    case HttpFailure::Kind::TooLong:
      return TrFormat(TextId::ServiceReplyTooLong, host.c_str());
    case HttpFailure::Kind::Aborted:
      return TrFormat(TextId::ServiceRequestStopped, host.c_str());
    case HttpFailure::Kind::None:
      break;
  }
  // Reached for None and for any value outside the listed kinds.
  return TrFormat(TextId::ServiceUnexpectedReply, host.c_str());
}

}  // namespace sorvane
