#pragma once
// The mails of key backup and repair, as the mail hand-off needs them: one recipient (the
// maker's key-recovery mailbox), subject, body and attachments. Texts come from the catalogue
// in the current language.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

enum class HalfKeyKind {
  Backup,  // the maker's half, sent right after a backup; its file is wiped once sent
  Repair,  // the user's half, sent for a repair; its file stays
};

struct BackupMail {
  std::string recipient;
  std::string subject;
  std::string body;  // lines separated by "\n"
  std::vector<std::filesystem::path> attachments;
};

// A half key encrypted for the maker: subject and body by kind; the body ends with a line
// naming the installation.
BackupMail HalfKeyMail(HalfKeyKind kind, const std::filesystem::path& container,
                       const std::string& recoveryMailbox, const std::string& installationId);

// The repair window's request; fragment is attached only when given (not empty).
BackupMail KeyFragmentMail(const std::filesystem::path& fragment,
                           const std::string& recoveryMailbox);

}  // namespace sorvane
