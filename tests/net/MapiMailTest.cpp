// The mail builder: what reaches the mail command (a recorder script stands in for
// xdg-email), what it refuses, and the .eml draft written when no mail program answers.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <map>

#include "net/MailDraft.h"
#include "net/MapiMail.h"
#include "net/SystemMails.h"
#include "tests/support/MailRecording.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

// Strips CR and LF first because EVP_DecodeBlock takes one unbroken block, while the message parts
// carry a CRLF after every 76 characters.
std::string DecodeBase64(std::string text) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean += c;
  if (clean.empty()) return "";
  // Decoded output is never longer than its Base64 input, so clean.size() bytes are enough.
  std::vector<unsigned char> out(clean.size());
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  // A negative result marks invalid input; the marker string makes the comparison fail visibly.
  if (n < 0) return "<bad base64>";
  // EVP_DecodeBlock counts the zero bytes that '=' padding stands for, so one byte is dropped per
  // trailing '='. Four characters ending in one '=' decode to 3 bytes, less 1, giving 2.
  size_t pad = 0;
  if (clean.size() >= 1 && clean.back() == '=') ++pad;
  if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++pad;
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n) - pad);
}

// A message file taken apart: unfolded headers, and its MIME parts.
struct ParsedMail {
  // Header names map to values, so a repeated header keeps only its last value.
  std::map<std::string, std::string> headers;
  struct Part {
    std::map<std::string, std::string> headers;
    std::string content;  // decoded
  };
  std::vector<Part> parts;
  bool terminated = false;  // the closing boundary was found
};

// Lines are split at CRLF. A line starting with space or tab is appended, whitespace included, to
// the previous header. A value starts two characters after the colon, which assumes exactly one
// space there.
std::map<std::string, std::string> ParseHeaders(const std::string& block) {
  std::map<std::string, std::string> headers;
  std::string last;
  size_t pos = 0;
  while (pos < block.size()) {
    size_t end = block.find("\r\n", pos);
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(pos, end - pos);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      headers[last] += line;  // folded continuation
    } else {
      const size_t colon = line.find(':');
      last = line.substr(0, colon);
      // A line without a colon becomes a header named by the whole line, with an empty value.
      headers[last] = colon == std::string::npos ? "" : line.substr(colon + 2);
    }
    // Steps over the CRLF. On the last line, end is the block size, so pos passes it and the loop
    // stops.
    pos = end + 2;
  }
  return headers;
}

// The headers end at the first blank line. Parts are read only when Content-Type names a quoted
// boundary, and every part body is decoded as Base64.
ParsedMail ParseMail(const std::string& text) {
  ParsedMail mail;
  const size_t split = text.find("\r\n\r\n");
  mail.headers = ParseHeaders(text.substr(0, split));
  const std::string type = mail.headers["Content-Type"];
  const size_t b = type.find("boundary=\"");
  if (b == std::string::npos) return mail;
  // b + 10 skips the 10 characters of boundary=" and the value runs to the next quote.
  const std::string boundary = type.substr(b + 10, type.find('"', b + 10) - b - 10);
  const std::string delimiter = "--" + boundary;
  // The search starts after the header block, so the boundary text inside Content-Type is not
  // taken for a delimiter.
  size_t pos = text.find(delimiter + "\r\n", split);
  while (pos != std::string::npos) {
    const size_t start = pos + delimiter.size() + 2;
    // A part ends at the CRLF before the next delimiter. If none follows, the message is cut off
    // and terminated stays false.
    const size_t next = text.find("\r\n" + delimiter, start);
    if (next == std::string::npos) break;
    const std::string part = text.substr(start, next - start);
    const size_t partSplit = part.find("\r\n\r\n");
    ParsedMail::Part p;
    p.headers = ParseHeaders(part.substr(0, partSplit));
    p.content = DecodeBase64(part.substr(partSplit + 4));
    mail.parts.push_back(p);
    // The delimiter at next + 2 followed by "--" is the closing one.
    if (text.compare(next + 2, delimiter.size() + 2, delimiter + "--") == 0) {
      mail.terminated = true;
      break;
    }
    // next + 2 is the following delimiter, where the next part starts.
    pos = next + 2;
  }
  return mail;
}

// "=?UTF-8?B?...?=" words (folded) back to text.
std::string DecodeEncodedWords(const std::string& value) {
  std::string out;
  size_t pos = 0;
  // Only text inside the words is kept. Whitespace between folded words vanishes, and a value with
  // no word yields an empty string.
  while ((pos = value.find("=?UTF-8?B?", pos)) != std::string::npos) {
    const size_t end = value.find("?=", pos + 10);
    out += DecodeBase64(value.substr(pos + 10, end - pos - 10));
    pos = end + 2;
  }
  return out;
}

std::string AsString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class MapiMailTest : public ::testing::Test {
 protected:
  // The recorder takes its first argument as the output file, writes each further argument
  // followed by a NUL, and exits with MAIL_EXIT or 0. CMapiMail's own arguments come after the
  // three given here.
  void SetUp() override {
    const auto script = dir / "record.sh";
    WriteAll(script,
             ToBytes("out=$1; shift; printf '%s\\0' \"$@\" > \"$out\"; exit ${MAIL_EXIT:-0}\n"));
    settings.command = {"/bin/sh", script.string(), recorded().string()};
    // The draft folder is not created here; the tests below show Send making it.
    settings.draftFolder = dir / "drafts";
  }

  static std::vector<uint8_t> ToBytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  std::filesystem::path recorded() const { return dir / "args.bin"; }
  std::filesystem::path MakeFile(const std::string& name, const std::string& content) const {
    WriteAll(dir / name, ToBytes(content));
    return dir / name;
  }
  // A failing mail command (exit status 3, as xdg-email gives when no mail program exists).
  void UseFailingCommand() {
    const auto script = dir / "fail.sh";
    WriteAll(script, ToBytes("exit 3\n"));
    settings.command = {"/bin/sh", script.string()};
  }
  // The error_code overload yields an empty list when the drafts folder does not exist.
  std::vector<std::filesystem::path> Drafts() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir / "drafts", ec))
      files.push_back(e.path());
    return files;
  }

  TempDir dir;
  MailSettings settings;
  RecordingUserInterface ui;
};

TEST_F(MapiMailTest, SixAttachmentsAndAllRecipientClassesReachTheMailCommand) {
  CMapiMail mail(ui, settings);
  std::vector<std::string> attachments;
  for (int i = 0; i < 6; ++i)
    attachments.push_back(MakeFile("file" + std::to_string(i) + ".zqf", "x").string());
  for (const std::string& a : attachments) ASSERT_EQ(mail.AddAttachment(a), 1);
  ASSERT_EQ(mail.Attachments().size(), 6u);
  ASSERT_EQ(mail.AddRecipient("to1@example.jp", CMapiMail::kTo), 1);
  ASSERT_EQ(mail.AddRecipient("cc@example.jp", CMapiMail::kCc), 1);
  ASSERT_EQ(mail.AddRecipient("bcc@example.jp", CMapiMail::kBcc), 1);
  ASSERT_EQ(mail.AddRecipient("to2@example.jp", CMapiMail::kTo), 1);

  const std::string subject = "暗号化ファイルを転送します";
  // The body holds a newline, quotes, $HOME and backticks, and these arrive unchanged, so nothing
  // on the way expands them.
  const std::string body = "一行目\n二行目 \"quoted\" $HOME `x`";
  EXPECT_EQ(mail.Send(subject, body, true), 1);
  EXPECT_EQ(mail.LastOutcome(), CMapiMail::Outcome::HandedToMailProgram);
  EXPECT_TRUE(ui.messages.empty());

  // --cc and --bcc come before the attachments. The To addresses come last in the order added,
  // although Cc and Bcc were added between them.
  std::vector<std::string> expected = {"--utf8", "--subject",     subject, "--body",        body,
                                       "--cc",   "cc@example.jp", "--bcc", "bcc@example.jp"};
  for (const std::string& a : attachments) {
    expected.push_back("--attach");
    expected.push_back(a);
  }
  expected.push_back("to1@example.jp");
  expected.push_back("to2@example.jp");
  EXPECT_EQ(SplitAtNul(ReadAll(recorded())), expected);
  // A mail handed to the command leaves no draft.
  EXPECT_TRUE(Drafts().empty());
}

TEST_F(MapiMailTest, RefusedRecipientsAndAttachmentsLeaveTheListsUnchanged) {
  CMapiMail mail(ui, settings);
  std::filesystem::create_directory(dir / "folder");
  // A folder, a missing file and an empty path are all refused.
  EXPECT_EQ(mail.AddAttachment(dir / "folder"), 0);
  EXPECT_EQ(mail.AddAttachment(dir / "missing.zqf"), 0);
  EXPECT_EQ(mail.AddAttachment(""), 0);
  EXPECT_TRUE(mail.Attachments().empty());

  EXPECT_EQ(mail.AddRecipient("", CMapiMail::kTo), 0);
  // 3 and -1 are refused as recipient classes.
  EXPECT_EQ(mail.AddRecipient("a@b.jp", 3), 0);
  EXPECT_EQ(mail.AddRecipient("a@b.jp", -1), 0);
  // An address containing CR LF is refused.
  EXPECT_EQ(mail.AddRecipient("a@b.jp\r\nBcc: evil@x", CMapiMail::kTo), 0);
  EXPECT_EQ(mail.AddRecipient("--utf8=x@y.jp", CMapiMail::kTo), 0);  // would be read as an option
  EXPECT_TRUE(mail.Recipients().empty());
  // Refusals return 0 without telling the user anything.
  EXPECT_TRUE(ui.messages.empty());

  mail.AddRecipient("a@b.jp", CMapiMail::kTo);
  mail.AddAttachment(MakeFile("f", "x"));
  // Clear empties both lists.
  mail.Clear();
  EXPECT_TRUE(mail.Recipients().empty());
  EXPECT_TRUE(mail.Attachments().empty());
}

TEST_F(MapiMailTest, NoRecipientsStillOpensTheComposeWindowAndVanishedFilesAreLeftOut) {
  CMapiMail mail(ui, settings);
  const auto kept = MakeFile("kept.vpub", "k");
  const auto gone = MakeFile("gone.vpub", "g");
  mail.AddAttachment(kept);
  mail.AddAttachment(gone);
  std::filesystem::remove(gone);
  // With no recipients the command still runs. The empty body leaves out --body, and the file
  // removed after adding is skipped at sending time.
  EXPECT_EQ(mail.Send("s", "", true), 1);
  EXPECT_EQ(SplitAtNul(ReadAll(recorded())),
            (std::vector<std::string>{"--utf8", "--subject", "s", "--attach", kept.string()}));
}

TEST_F(MapiMailTest, DraftWhenTheMailCommandFailsParsesBackToTheMessage) {
  UseFailingCommand();
  CMapiMail mail(ui, settings);
  std::string binary(3000, '\0');
  // The bytes wrap in char, so the 3000-byte attachment holds high values and its Base64 spans
  // many lines.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 31 + 7);
  const auto a1 = MakeFile("container.zqf", binary);
  // An empty file whose name is not ASCII.
  const auto a2 = MakeFile("鍵.vpub", "");
  const auto a3 =
      MakeFile("q\"uote.txt", "57 bytes exactly, one full base64 line and no more!!!!!!");
  mail.AddAttachment(a1);
  mail.AddAttachment(a2);
  mail.AddAttachment(a3);
  mail.AddRecipient("to@example.jp", CMapiMail::kTo);
  mail.AddRecipient("cc@example.jp", CMapiMail::kCc);
  mail.AddRecipient("bcc@example.jp", CMapiMail::kBcc);
  const std::string subject =
      "ZQF-P2P/SORVANEの認証済み公開鍵を送ります。ZQF-P2P/SORVANEと同じフォルダに保存してください";
  const std::string body = "一行目\n二行目\n";

  EXPECT_EQ(mail.Send(subject, body, true), 1);
  EXPECT_EQ(mail.LastOutcome(), CMapiMail::Outcome::SavedAsDraft);
  const auto drafts = Drafts();
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(mail.LastDraftPath(), drafts[0]);
  EXPECT_EQ(drafts[0].extension(), ".eml");
  // The user is told where the draft is.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find(drafts[0].string()), std::string::npos);
  EXPECT_EQ(ui.messages[0].text, TrFormat(TextId::MailSavedAsDraft, drafts[0].string().c_str()));

  const std::string text = AsString(ReadAll(drafts[0]));
  // Every line ends in CRLF and stays within the 998-character limit.
  for (size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
    ASSERT_GT(end, pos);
    ASSERT_EQ(text[end - 1], '\r');
    ASSERT_LE(end - pos, 999u);
  }
  ParsedMail parsed = ParseMail(text);
  EXPECT_EQ(parsed.headers["To"], "to@example.jp");
  EXPECT_EQ(parsed.headers["Cc"], "cc@example.jp");
  EXPECT_EQ(parsed.headers["Bcc"], "bcc@example.jp");
  EXPECT_EQ(parsed.headers["MIME-Version"], "1.0");
  EXPECT_FALSE(parsed.headers["Date"].empty());
  // The subject is not ASCII, so it is carried as encoded words.
  EXPECT_EQ(DecodeEncodedWords(parsed.headers["Subject"]), subject);
  EXPECT_TRUE(parsed.terminated);
  // The body text comes first, then the three attachments in the order added.
  ASSERT_EQ(parsed.parts.size(), 4u);
  EXPECT_EQ(parsed.parts[0].headers["Content-Type"], "text/plain; charset=UTF-8");
  // The body's LF line ends become CRLF.
  EXPECT_EQ(parsed.parts[0].content, "一行目\r\n二行目\r\n");
  EXPECT_EQ(parsed.parts[1].content, binary);
  EXPECT_EQ(parsed.parts[1].headers["Content-Disposition"],
            "attachment; filename=\"container.zqf\"");
  EXPECT_EQ(parsed.parts[2].content, "");
  // A non-ASCII file name goes out as filename* with its UTF-8 bytes percent-encoded. ASCII names
  // are quoted, with inner quotes backslash-escaped.
  EXPECT_EQ(parsed.parts[2].headers["Content-Disposition"],
            "attachment; filename*=UTF-8''%E9%8D%B5.vpub");
  EXPECT_EQ(parsed.parts[3].content, AsString(ReadAll(a3)));
  EXPECT_EQ(parsed.parts[3].headers["Content-Disposition"],
            "attachment; filename=\"q\\\"uote.txt\"");

  // A second draft in the same second gets a name of its own.
  EXPECT_EQ(mail.Send("second", "", true), 1);
  EXPECT_EQ(Drafts().size(), 2u);
}

TEST_F(MapiMailTest, MissingMailProgramAlsoGivesADraft) {
  // A command path that does not exist.
  settings.command = {(dir / "no-such-mailer").string()};
  CMapiMail mail(ui, settings);
  EXPECT_EQ(mail.Send("plain subject", "body", true), 1);
  ASSERT_EQ(Drafts().size(), 1u);
  const ParsedMail parsed = ParseMail(AsString(ReadAll(Drafts()[0])));
  // A plain ASCII subject stays unencoded, and with no recipients there is no To header.
  EXPECT_EQ(parsed.headers.at("Subject"), "plain subject");
  EXPECT_EQ(parsed.headers.count("To"), 0u);
}

TEST_F(MapiMailTest, WithoutACommandEveryMailIsADraftAndTheUserIsToldSoPlainly) {
  settings.command.clear();
  CMapiMail mail(ui, settings);
  EXPECT_EQ(mail.AddRecipient("to@example.jp", CMapiMail::kTo), 1);
  EXPECT_EQ(mail.Send("s", "b", true), 1);
  EXPECT_EQ(mail.LastOutcome(), CMapiMail::Outcome::SavedAsDraft);
  // No command runs at all, so the recorder never writes its file.
  EXPECT_FALSE(std::filesystem::exists(recorded()));
  ASSERT_EQ(Drafts().size(), 1u);
  EXPECT_EQ(ParseMail(AsString(ReadAll(Drafts()[0]))).headers["To"], "to@example.jp");
  // The text is MailDraftSaved here, while a failing command gives MailSavedAsDraft.
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{
                                   TrFormat(TextId::MailDraftSaved, Drafts()[0].string().c_str())});
}

TEST_F(MapiMailTest, NoDraftFolderMeansFailureReportedAndNothingLeft) {
  UseFailingCommand();
  // A regular file in place of the drafts folder keeps the folder from being made.
  WriteAll(dir / "drafts", ToBytes("a file where the folder should be"));
  CMapiMail mail(ui, settings);
  EXPECT_EQ(mail.Send("s", "b", true), 0);
  EXPECT_EQ(mail.LastOutcome(), CMapiMail::Outcome::Failed);
  // The user gets MailNotSent alone, with no path.
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{Tr(TextId::MailNotSent)});
}

TEST_F(MapiMailTest, UnreadableAttachmentFailsTheDraftWithoutLeavingAFile) {
  UseFailingCommand();
  CMapiMail mail(ui, settings);
  // A regular file by its type whose reading fails at once.
  ASSERT_EQ(mail.AddAttachment("/proc/self/mem"), 1);
  EXPECT_EQ(mail.Send("s", "b", true), 0);
  EXPECT_EQ(mail.LastOutcome(), CMapiMail::Outcome::Failed);
  // The folder is made before the attachment read fails, yet no partial .eml remains.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "drafts"));
  EXPECT_TRUE(Drafts().empty());
}

TEST(MailHeaderTest, EncodedWordsStayShortAndSplitBetweenCharacters) {
  std::string japanese;
  // Forty 3-byte UTF-8 characters plus "a" make 121 bytes, more than one word can carry.
  for (int i = 0; i < 40; ++i) japanese += "鍵";
  const std::string encoded = EncodeHeaderText("a" + japanese);
  size_t pos = 0;
  int words = 0;
  while ((pos = encoded.find("=?UTF-8?B?", pos)) != std::string::npos) {
    const size_t end = encoded.find("?=", pos + 10) + 2;
    // end - pos spans the whole word, including "=?UTF-8?B?" and "?=".
    EXPECT_LE(end - pos, 75u);
    // Each word decodes on its own to whole characters.
    std::string word = DecodeBase64(encoded.substr(pos + 10, end - pos - 12));
    // The first word carries the "a" (1 mod 3); each later word carries whole 3-byte characters
    // only.
    EXPECT_EQ(word.size() % 3, words == 0 ? 1u : 0u);
    ++words;
    pos = end;
  }
  EXPECT_GT(words, 1);
  EXPECT_EQ(DecodeEncodedWords(encoded), "a" + japanese);
  // ASCII text is returned unchanged.
  EXPECT_EQ(EncodeHeaderText("Plain ASCII"), "Plain ASCII");
}

TEST_F(MapiMailTest, SystemMailsCarryTheirSubjectsBodiesAndRecipients) {
  // The catalogue language is process-wide, so texts here and in later tests come in Japanese.
  TheCatalogue().SetLanguage(Language::Japanese);
  const auto key = MakeFile("alice.vpub", "k");
  // The own-key mail has no recipients and carries the key as its only attachment.
  const MailMessage own = OwnPublicKeyMail(key);
  EXPECT_EQ(own.subject, "ZQF-P2P/SORVANE用公開鍵の送信");
  EXPECT_EQ(own.body,
            "ZQF-P2P/"
            "SORVANEの公開鍵を送ります。\n添付されている鍵を、現在鍵を管理しているフォルダに保存し"
            "、ZQF-P2P/SORVANEに登録してください。");
  EXPECT_TRUE(own.recipients.empty());
  EXPECT_EQ(own.attachments, std::vector<std::filesystem::path>{key});

  EXPECT_EQ(AuthKeyMail({key}).subject, "認証済み公開鍵の送信");
  EXPECT_EQ(TransferMail({key}, {}, "alice.vpub\n").body,
            "以下のファイルを転送します。\nalice.vpub\n");
  // Only the file names are listed, each followed by a newline.
  EXPECT_EQ(ContainerListBody({dir / "a.zqf", dir / "b.zqf"}),
            "以下のファイルを転送します。\na.zqf\nb.zqf\n");
}

TEST_F(MapiMailTest, AuthenticationRequestAsksThenSendsTheOwnKey) {
  TheCatalogue().SetLanguage(Language::Japanese);
  CMapiMail mail(ui, settings);
  // An empty key path gives 0 and a message, and starts no mail command.
  EXPECT_EQ(RequestAuthenticationByMail(ui, mail, ""), 0);
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"認証依頼する公開鍵がありません。"});
  EXPECT_FALSE(std::filesystem::exists(recorded()));

  const auto key = MakeFile("alice.vpub", "k");
  // The first request is declined, so nothing is sent; the second is accepted.
  ui.yesNoAnswers = {false, true};
  EXPECT_EQ(RequestAuthenticationByMail(ui, mail, key), 0);
  EXPECT_FALSE(std::filesystem::exists(recorded()));
  EXPECT_EQ(RequestAuthenticationByMail(ui, mail, key), 1);
  EXPECT_EQ(ui.questions.back(), "メールソフトを起動して公開鍵(alice.vpub)の送付を行いますか？");
  const auto args = SplitAtNul(ReadAll(recorded()));
  // Arguments 0 and 1 are "--utf8" and "--subject", so [2] is the subject. With no To recipients,
  // the key attachment comes last.
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args[2], "ZQF-P2P/SORVANE用公開鍵の送信");
  EXPECT_EQ(args.back(), key.string());
  EXPECT_TRUE(mail.Attachments().empty());  // cleared again after sending
}

}  // namespace
}  // namespace sorvane::test
