#pragma once
// The service login prompt: a caption (the service host name), a prompt text and a password
// field. The desktop program shows a dialog; the command-line tool reads standard input.

#include <optional>
#include <string>

#include "core/common/SecureBuffer.h"

namespace sorvane {

class IPasswordPrompt {
 public:
  virtual ~IPasswordPrompt() = default;
  // The typed password (UTF-8, wiped when released), or nullopt when the prompt was cancelled.
  virtual std::optional<SecureBuffer> AskPassword(const std::string& caption,
                                                  const std::string& prompt) = 0;
};

}  // namespace sorvane
