#pragma once
// A mail saved as an RFC 5322 message file (".eml") for the user to open in any mail program
// when none could be started: MIME multipart/mixed, the body as UTF-8 text, every attachment
// base64-encoded, the subject as RFC 2047 encoded words when it is not plain ASCII.

#include <filesystem>
#include <string>

#include "net/MailMessage.h"

namespace sorvane {

// Writes the message into folder (created when missing, private to the user) under a new
// name "mail-YYYYMMDD-HHMMSS.eml" (a number is added when taken) and returns its path; empty
// when it cannot be written (no partial file is left). Attachments that cannot be read fail
// the whole draft.
std::filesystem::path WriteMailDraft(const std::filesystem::path& folder,
                                     const MailMessage& message);

// The subject header value: the text itself when it is printable ASCII, else UTF-8 "B" encoded
// words of at most 75 characters, folded onto continuation lines.
std::string EncodeHeaderText(const std::string& text);

}  // namespace sorvane
