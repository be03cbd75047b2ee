/*
 * CMapiMail collects recipients and attachments in message_. Send combines them with a subject and
 * body into a separate MailMessage, runs the configured mail command through RunAndWait, and falls
 * back to WriteMailDraft. It then tells the user through ui_ and records lastOutcome_ and
 * lastDraft_. The settings are a copy taken at construction, and SendMessage runs the whole
 * clear–add–send–clear cycle.
 */
#include "net/MapiMail.h"

#include "net/ChildProcess.h"
#include "net/MailDraft.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// Lists grow in steps of this many entries.
constexpr size_t kGrowStep = 5;

template <typename T>
void Append(std::vector<T>& list, T value) {
  // Capacity grows by 5 rather than doubling: reserving 5 at size 0, then 10 at size 5.
  if (list.size() == list.capacity()) list.reserve(list.size() + kGrowStep);
  list.push_back(std::move(value));
}

bool HasControlCharacter(const std::string& text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Catches tab, CR, LF, the other C0 controls and DEL.
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Later calls to SetCurrentMailSettings do not reach this object.
CMapiMail::CMapiMail(IUserInterface& ui) : CMapiMail(ui, CurrentMailSettings()) {}

CMapiMail::CMapiMail(IUserInterface& ui, const MailSettings& settings)
    : ui_(ui), settings_(settings) {}

void CMapiMail::Clear() {
  message_.recipients.clear();
  // shrink_to_fit gives the capacity back, so Append starts again from steps of 5.
  message_.recipients.shrink_to_fit();
  message_.attachments.clear();
  message_.attachments.shrink_to_fit();
}

int CMapiMail::AddRecipient(const std::string& address, int recipientClass) {
  // The address goes to the mail program as an argument: one starting with "-" would be read
  // as an option.
  if (address.empty() || address[0] == '-' || HasControlCharacter(address)) return 0;
  RecipientClass cls;
  switch (recipientClass) {
    case kTo:
      cls = RecipientClass::To;
      break;
    case kCc:
      cls = RecipientClass::Cc;
      break;
    case kBcc:
      cls = RecipientClass::Bcc;
      break;
    default:
      return 0;
  }
  Append(message_.recipients, MailRecipient{address, cls});
  return 1;
}

int CMapiMail::AddAttachment(const std::filesystem::path& path) {
  std::error_code ec;
  // Existence is checked now; Send checks again, keeping only regular files.
  if (path.empty() || !std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
    return 0;
  Append(message_.attachments, path);
  return 1;
}

std::vector<std::string> CMapiMail::CommandLine(const MailMessage& message) const {
  // Options follow the command and any leading arguments it carries.
  std::vector<std::string> argv = settings_.command;
  argv.push_back("--utf8");
  if (!message.subject.empty()) {
    argv.push_back("--subject");
    argv.push_back(message.subject);
  }
  if (!message.body.empty()) {
    argv.push_back("--body");
    argv.push_back(message.body);
  }
  for (const MailRecipient& r : message.recipients) {
    if (r.recipientClass == RecipientClass::Cc) {
      argv.push_back("--cc");
      argv.push_back(r.address);
    } else if (r.recipientClass == RecipientClass::Bcc) {
      argv.push_back("--bcc");
      argv.push_back(r.address);
    }
  }
  for (const std::filesystem::path& file : message.attachments) {
    argv.push_back("--attach");
    // Made absolute against this process's working directory.
    argv.push_back(std::filesystem::absolute(file).string());
  }
  for (const MailRecipient& r : message.recipients) {
    // To addresses come last as plain arguments; AddRecipient refused any that start with "-".
    if (r.recipientClass == RecipientClass::To) argv.push_back(r.address);
  }
  return argv;
}

int CMapiMail::Send(const std::string& subject, const std::string& body, bool /*showWindow*/) {
  // Cleared first so that LastDraftPath reflects only this call.
  lastDraft_.clear();
  MailMessage message;
  message.recipients = message_.recipients;
  message.subject = subject;
  message.body = body;
  for (const std::filesystem::path& file : message_.attachments) {
    std::error_code ec;
    // An attachment that has gone, or is no longer a regular file, is left out without a message.
    if (std::filesystem::is_regular_file(file, ec)) message.attachments.push_back(file);
  }

  // Without a command the user chose drafts over a mail program.
  const bool draftsChosen = settings_.command.empty() || settings_.command[0].empty();
  // Only a result of 0 counts as the mail program taking the message; any other result leads to a
  // draft.
  if (!draftsChosen && RunAndWait(CommandLine(message)) == 0) {
    lastOutcome_ = Outcome::HandedToMailProgram;
    return 1;
  }

  lastDraft_ = WriteMailDraft(settings_.EffectiveDraftFolder(), message);
  if (!lastDraft_.empty()) {
    lastOutcome_ = Outcome::SavedAsDraft;
    // The text differs when drafts were chosen and when the draft stands in for a failed mail
    // program.
    ui_.Inform(TrFormat(draftsChosen ? TextId::MailDraftSaved : TextId::MailSavedAsDraft,
                        lastDraft_.string().c_str()));
    return 1;
  }
  lastOutcome_ = Outcome::Failed;
  ui_.Error(Tr(TextId::MailNotSent));
  return 0;
}

int CMapiMail::SendMessage(const MailMessage& message) {
  Clear();
  for (const MailRecipient& r : message.recipients) {
    // Any class other than Cc or Bcc is passed as To.
    const int cls = r.recipientClass == RecipientClass::Cc    ? kCc
                    : r.recipientClass == RecipientClass::Bcc ? kBcc
                                                              : kTo;
    // Refused recipients and attachments are dropped; their return values are ignored.
    AddRecipient(r.address, cls);
  }
  for (const std::filesystem::path& file : message.attachments) AddAttachment(file);
  const int sent = Send(message.subject, message.body, true);
  // Clearing again keeps this message's lists out of the next use of the builder.
  Clear();
  return sent;
}

}  // namespace sorvane
