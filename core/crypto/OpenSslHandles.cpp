#include "core/crypto/OpenSslHandles.h"

#include <openssl/err.h>

namespace sorvane {

std::string OpenSslErrorText(TextId fallback) {
  const unsigned long code = ERR_peek_last_error();
  std::string text;
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text = buffer;
  } else {
    text = Tr(fallback);
  }
  ERR_clear_error();
  return text;
}

void ClearOpenSslErrors() { ERR_clear_error(); }

}  // namespace sorvane
