#pragma once
// The message builder that every mail of the program goes through. It hands a prepared
// message to the user's mail program, which shows its compose window (xdg-email); when no
// mail program takes it, the message is saved as an .eml draft and the user is told where.
//
// Callers clear the builder, add recipients and attachments, send, and clear again. Used on
// the user-interface thread; Send blocks while the mail command runs.

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"
#include "net/MailMessage.h"
#include "net/MailSettings.h"

namespace sorvane {

class CMapiMail {
 public:
  // Recipient classes as callers pass them.
  static constexpr int kTo = 0;
  static constexpr int kCc = 1;
  static constexpr int kBcc = 2;

  enum class Outcome { None, HandedToMailProgram, SavedAsDraft, Failed };

  // Takes the mail settings in force when made.
  explicit CMapiMail(IUserInterface& ui);
  CMapiMail(IUserInterface& ui, const MailSettings& settings);

  // Frees all recipients and attachments.
  void Clear();
  // 1 appended; 0 for an empty address, an address that starts with "-" or holds a line break
  // or control character, or a class other than 0 (To), 1 (Cc), 2 (Bcc).
  int AddRecipient(const std::string& address, int recipientClass);
  // 1 appended; 0 (list unchanged) for a path that does not exist or names a folder.
  int AddAttachment(const std::filesystem::path& path);

  // Hands the message to the mail program with its compose window; with no mail command in
  // the settings (the user chose drafts) the message goes straight to a draft. The mail programs
  // reached through xdg-email always show that window, so showWindow cannot suppress it. Returns 1
  // when the mail program took the message or it was saved as a draft (the user is told
  // where); 0 when neither worked (the user is told that too). Attachments that disappeared
  // since they were added are left out.
  int Send(const std::string& subject, const std::string& body, bool showWindow);

  // Clears the builder, adds the message's recipients and attachments (refused ones are left
  // out), sends it with the compose window and clears again.
  int SendMessage(const MailMessage& message);

  const std::vector<MailRecipient>& Recipients() const { return message_.recipients; }
  const std::vector<std::filesystem::path>& Attachments() const { return message_.attachments; }
  Outcome LastOutcome() const { return lastOutcome_; }
  // The draft written by the last Send (empty when none).
  const std::filesystem::path& LastDraftPath() const { return lastDraft_; }

  // The command line for the message: the mail command, then "--utf8", subject, body, Cc, Bcc
  // and attachments as xdg-email options, then the To addresses.
  std::vector<std::string> CommandLine(const MailMessage& message) const;

 private:
  IUserInterface& ui_;
  MailSettings settings_;
  MailMessage message_;
  Outcome lastOutcome_ = Outcome::None;
  std::filesystem::path lastDraft_;
};

}  // namespace sorvane
