#pragma once
// A prepared mail: recipients, subject, body and attached files.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

enum class RecipientClass { To = 1, Cc = 2, Bcc = 3 };

struct MailRecipient {
  std::string address;
  RecipientClass recipientClass = RecipientClass::To;
};

struct MailMessage {
  std::vector<MailRecipient> recipients;
  std::string subject;
  std::string body;  // lines separated by "\n"
  std::vector<std::filesystem::path> attachments;
};

}  // namespace sorvane
