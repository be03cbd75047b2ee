/*
 * Assembles each outgoing mail through one helper that fills in the subject, body, attachments and
 * recipients, with the subject taken from the catalogue. The own-public-key mail is also the one
 * behind the authentication request. That request checks the key file name and asks the user
 * before handing the mail to CMapiMail.
 */
#include "net/SystemMails.h"

#include "net/MapiMail.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// Only the subject is translated here. The body arrives finished: OwnPublicKeyMail and AuthKeyMail
// translate their catalogue bodies first, while the container mails pass in text composed
// elsewhere.
MailMessage Make(TextId subject, std::string body, std::vector<std::filesystem::path> files,
                 std::vector<MailRecipient> recipients) {
  MailMessage m;
  m.subject = Tr(subject);
  m.body = std::move(body);
  m.attachments = std::move(files);
  m.recipients = std::move(recipients);
  return m;
}

}  // namespace

MailMessage OwnPublicKeyMail(const std::filesystem::path& publicKeyFile) {
  return Make(TextId::MailOwnPublicKeySubject, Tr(TextId::MailOwnPublicKeyBody), {publicKeyFile},
              {});
}

MailMessage AuthKeyMail(const std::vector<std::filesystem::path>& authKeyFiles,
                        const std::vector<MailRecipient>& recipients) {
  return Make(TextId::MailAuthKeySubject, Tr(TextId::MailAuthKeyBody), authKeyFiles, recipients);
}

MailMessage EncryptedContainerMail(const std::vector<std::filesystem::path>& containers,
                                   const std::vector<MailRecipient>& recipients,
                                   const std::string& body) {
  return Make(TextId::MailContainerSubject, body, containers, recipients);
}

MailMessage TransferMail(const std::vector<std::filesystem::path>& containers,
                         const std::vector<MailRecipient>& recipients,
                         const std::string& fileList) {
  // The lead text and fileList are joined with no separator added in between.
  return Make(TextId::MailContainerSubject,
              std::string(Tr(TextId::MailTransferBodyLead)) + fileList, containers, recipients);
}

std::string ContainerListBody(const std::vector<std::filesystem::path>& containers) {
  std::string body = Tr(TextId::MailTransferBodyLead);
  // filename() drops the folder, and each name ends with "\n", the last one included; /a/x.bin and
  // /b/y.bin give the lead text followed by "x.bin\ny.bin\n".
  for (const std::filesystem::path& c : containers) body += c.filename().string() + "\n";
  return body;
}

int RequestAuthenticationByMail(IUserInterface& ui, CMapiMail& mail,
                                const std::filesystem::path& publicKeyFile) {
  // An empty path, or one ending in a separator such as "keys/", has an empty file name and counts
  // as no key.
  if (publicKeyFile.filename().empty()) {
    ui.Inform(Tr(TextId::MailNoOwnPublicKey));
    return 0;
  }
  const std::string name = publicKeyFile.filename().string();
  if (!ui.AskYesNo(TrFormat(TextId::MailSendOwnPublicKeyAskFormat, name.c_str()))) return 0;
  // The result of SendMessage is returned unchanged.
  return mail.SendMessage(OwnPublicKeyMail(publicKeyFile));
}

}  // namespace sorvane
