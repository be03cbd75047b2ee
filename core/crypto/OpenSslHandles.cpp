/*
 * Turns the newest error of this thread's OpenSSL queue into a failed CryptoResult, its text cut
 * to 255 characters, and empties the queue.
 */
#include "core/crypto/OpenSslHandles.h"

#include <openssl/err.h>

namespace sorvane {

CryptoResult OpenSslFailure(CryptoFailure code) {
  const unsigned long error = ERR_peek_last_error();
  std::string text;
  if (error != 0) {
    char buffer[256];
    ERR_error_string_n(error, buffer, sizeof buffer);
    text = buffer;
  }
  ERR_clear_error();
  return CryptoResult::Failure(code, text);
}

void ClearOpenSslErrors() { ERR_clear_error(); }

}  // namespace sorvane
