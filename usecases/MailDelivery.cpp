/*
 * Builds each kind of outgoing mail from key or container files and a list of addresses, then
 * passes it through the private Send. Send turns the mail program's result into a Sent value.
 * Every address becomes a plain To recipient, and an empty list leaves the recipients empty.
 * OwnPublicKey asks the user first and then does the same work as OwnPublicKeyNow.
 */
#include "usecases/MailDelivery.h"

#include "core/common/UserInterface.h"
#include "net/MailMessage.h"
#include "net/MapiMail.h"
#include "net/SystemMails.h"
#include "texts/Catalogue.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

namespace {

// Each address becomes a To recipient, kept in the order given.
std::vector<MailRecipient> ToRecipients(const std::vector<std::string>& addresses) {
  std::vector<MailRecipient> recipients;
  for (const std::string& address : addresses) recipients.push_back({address, RecipientClass::To});
  return recipients;
}

// Only file names, without folders, each ending in a newline: {"/a/x.vc", "/b/y.vc"} gives
// "x.vc\ny.vc\n", and an empty list gives an empty string.
std::string FileNameList(const std::vector<fs::path>& files) {
  std::string list;
  for (const fs::path& f : files) list += f.filename().string() + "\n";
  return list;
}

}  // namespace

bool IsUsableMailAddress(const std::string& address) {
  // Only the presence of '@' is checked, not how many there are: "-a@b" fails on its leading dash,
  // and "ab" fails for lack of '@'.
  if (address.empty() || address[0] == '-' || address.find('@') == std::string::npos) return false;
  for (const char ch : address) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Space, control bytes and DEL are refused along with the list separators, so "a b@c" and
    // "x@y,z@w" are both false; bytes above 0x7F pass.
    if (c <= 0x20 || c == 0x7F || ch == ',' || ch == ';' || ch == '<' || ch == '>') return false;
  }
  return true;
}

CMailDelivery::Sent CMailDelivery::Send(const MailMessage& message) {
  // A new CMapiMail is made for each message. A zero return from SendMessage means Failed, and any
  // outcome other than HandedToMailProgram counts as Composed.
  CMapiMail mail(ui_);
  if (mail.SendMessage(message) == 0) return Sent::Failed;
  return mail.LastOutcome() == CMapiMail::Outcome::HandedToMailProgram ? Sent::HandedToMailProgram
                                                                       : Sent::Composed;
}

CMailDelivery::Sent CMailDelivery::OwnPublicKey(const fs::path& publicKey,
                                                const std::vector<std::string>& addresses) {
  const std::string name = publicKey.filename().string();
  // A no answer sends nothing and returns Declined.
  if (!ui_.AskYesNo(TrFormat(TextId::MailSendOwnPublicKeyAskFormat, name.c_str()))) {
    return Sent::Declined;
  }
  return OwnPublicKeyNow(publicKey, addresses);
}

CMailDelivery::Sent CMailDelivery::OwnPublicKeyNow(const fs::path& publicKey,
                                                   const std::vector<std::string>& addresses) {
  MailMessage message = OwnPublicKeyMail(publicKey);
  // The recipients are set after OwnPublicKeyMail has built the message, so they replace any it
  // set.
  message.recipients = ToRecipients(addresses);
  return Send(message);
}

CMailDelivery::Sent CMailDelivery::AuthKeys(const std::vector<fs::path>& files,
                                            const std::vector<std::string>& addresses) {
  return Send(AuthKeyMail(files, ToRecipients(addresses)));
}

CMailDelivery::Sent CMailDelivery::Containers(const std::vector<fs::path>& containers,
                                              const std::vector<std::string>& addresses) {
  return Send(
      EncryptedContainerMail(containers, ToRecipients(addresses), ContainerListBody(containers)));
}

CMailDelivery::Sent CMailDelivery::Transfer(const std::vector<fs::path>& containers,
                                            const std::vector<std::string>& addresses) {
  // The transfer body is the bare file-name list, while Containers builds its body with
  // ContainerListBody.
  return Send(TransferMail(containers, ToRecipients(addresses), FileNameList(containers)));
}

}  // namespace sorvane::usecases
