/*
 * Builds the mails sent to the recovery mailbox: a half-key mail whose subject and body are picked
 * by kind and which always carries the encrypted container, and a key-fragment request whose
 * attachment is optional.
 */
#include "backup/BackupMail.h"

#include "texts/Catalogue.h"

namespace sorvane {

BackupMail HalfKeyMail(HalfKeyKind kind, const std::filesystem::path& container,
                       const std::string& recoveryMailbox, const std::string& installationId) {
  const bool backup = kind == HalfKeyKind::Backup;
  BackupMail mail;
  mail.recipient = recoveryMailbox;
  mail.subject = Tr(backup ? TextId::MailSubjectKeyBackup : TextId::MailSubjectKeyRepair);
  // The installation line comes last, after a newline, so the maker can derive the user's point
  // from it.
  mail.body = std::string(Tr(backup ? TextId::MailBodyKeyBackup : TextId::MailBodyKeyRepair)) +
              "\n" + TrFormat(TextId::MailBodyInstallationId, installationId.c_str());
  mail.attachments.push_back(container);
  return mail;
}

BackupMail KeyFragmentMail(const std::filesystem::path& fragment,
                           const std::string& recoveryMailbox) {
  BackupMail mail;
  mail.recipient = recoveryMailbox;
  mail.subject = Tr(TextId::MailSubjectKeyFragment);
  mail.body = Tr(TextId::MailBodyKeyFragment);
  if (!fragment.empty()) mail.attachments.push_back(fragment);
  return mail;
}

}  // namespace sorvane
