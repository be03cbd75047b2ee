/*
 * Checks the text form of a public key as a phone's QR reader returns it, and the 152-byte key
 * file made from it. ParseQrKeyText looks for the header line, collects hex digits until the end
 * line or the end of the text, and reports Complete, WrongLength or Missing together with the
 * digits it collected. WriteQrPublicKeyFile turns 256 digits into a read-only key file, and
 * ImportQrKeyText joins both steps, naming the file after a given name plus "-authQR.vpub".
 * BuildQrPublicKeyFile, FormatQrKeyText and ReadQrKeyTextFromFile go the other way and refuse any
 * blob whose header or size differs from the one fixed layout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qr/QrKeyText.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

// Collecting starts after this line, and lines before it are skipped. A second copy of it met
// while collecting is passed over without restarting.
const std::string kHeader = "---- ZQF-P2P QRCode Public Key ----";
// Collecting stops at this line. If it comes before any header, the parse ends as Missing even
// when a full key follows.
const std::string kEnd = "--End of data--";

// 256 digits: "0A" and 254 zeros; the first modulus byte is 0x0A, the rest zero.
const std::string kZeroAKey = "0A" + std::string(254, '0');

// Upper-case digits in a repeating pattern: position i gets digit (i*7+seed) mod 16, so seed 3
// starts "3A1". Because 7 and 16 share no factor, every run of 16 positions uses each digit once.
std::string HexOf(size_t n, size_t seed) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += digits[(i * 7 + seed) % 16];
  return s;
}

// The key text split over lines of 64, as a phone reader hands it back.
std::string TextForm(const std::string& key, const std::string& eol = "\n") {
  // Each text built here has a line of reader output ahead of the header, so every TextForm row
  // also checks that such lines are skipped.
  std::string text = "QR-Reader result" + eol + kHeader + eol;
  // A 256-digit key gives four lines of 64 digits, and 255 digits give a last line of 63.
  for (size_t i = 0; i < key.size(); i += 64) text += key.substr(i, 64) + eol;
  return text + kEnd + eol;
}

TEST(QrKeyText, ParseResults) {
  // Exactly 256 digits, the only length reported as Complete. The 255 and 257 rows test both sides
  // of that bound.
  const std::string key = HexOf(256, 3);
  struct Row {
    const char* what;
    std::string text;
    QrKeyTextResult result;
    std::string keyText;
  };
  // keyText holds the collected digits even when the length is wrong, and is empty only for
  // Missing. Blank lines and spaces around a line are dropped, but a space inside a line is kept.
  // The stray-letter, inner-space and full-width rows each total 256 characters or bytes (253 + 3
  // for the last), so their refusal depends on the characters and not on a byte count.
  const Row rows[] = {
      {"LF lines", TextForm(key), QrKeyTextResult::Complete, key},
      {"CR LF lines", TextForm(key, "\r\n"), QrKeyTextResult::Complete, key},
      {"blank lines and trailing spaces",
       kHeader + "\n\n" + key.substr(0, 100) + "  \t\n\n  " + key.substr(100) + " \n" + kEnd,
       QrKeyTextResult::Complete, key},
      {"no end line: the end of the text ends it", kHeader + "\n" + key, QrKeyTextResult::Complete,
       key},
      {"lines after the end line are not read", TextForm(key) + "FFFF\n" + kHeader + "\nAB\n",
       QrKeyTextResult::Complete, key},
      {"two headers: collecting goes on from the first",
       kHeader + "\n" + key.substr(0, 56) + "\n" + kHeader + "\n" + key.substr(56) + "\n" + kEnd,
       QrKeyTextResult::Complete, key},
      {"lines before the header are ignored", "0123\nABCD\n" + TextForm(key),
       QrKeyTextResult::Complete, key},
      {"255 digits", TextForm(key.substr(0, 255)), QrKeyTextResult::WrongLength,
       key.substr(0, 255)},
      {"257 digits", TextForm(key + "0"), QrKeyTextResult::WrongLength, key + "0"},
      {"no header", key + "\n" + kEnd + "\n", QrKeyTextResult::Missing, ""},
      {"only the end line", kEnd, QrKeyTextResult::Missing, ""},
      {"header and end line only", kHeader + "\n\n" + kEnd, QrKeyTextResult::Missing, ""},
      {"end line before the header stops the parse", kEnd + "\n" + TextForm(key),
       QrKeyTextResult::Missing, ""},
      {"empty text", "", QrKeyTextResult::Missing, ""},
      // Lower-case digits are taken at their value.
      {"lower case", TextForm("0a" + std::string(254, 'f')), QrKeyTextResult::Complete,
       "0a" + std::string(254, 'f')},
      // A character that is no hex digit refuses the text instead of decoding as zero.
      {"stray letter", TextForm("0G" + std::string(254, '0')), QrKeyTextResult::WrongLength,
       "0G" + std::string(254, '0')},
      {"space inside a line", TextForm(key.substr(0, 100) + " " + key.substr(101)),
       QrKeyTextResult::WrongLength, key.substr(0, 100) + " " + key.substr(101)},
      {"full-width digit", TextForm(key.substr(0, 253) + "\xEF\xBC\x90"),
       QrKeyTextResult::WrongLength, key.substr(0, 253) + "\xEF\xBC\x90"},
  };
  for (const Row& r : rows) {
    const QrKeyTextParse p = ParseQrKeyText(r.text);
    EXPECT_EQ(p.result, r.result) << r.what;
    EXPECT_EQ(p.keyText, r.keyText) << r.what;
  }
}

// The 152 bytes are a 24-byte header and 128 modulus bytes. The leading length 0x94 = 148 counts
// every byte after that first four-byte word.
TEST(QrKeyText, WritesThePublicKeyFile) {
  test::TempDir dir;
  const auto path = dir / "k.vpub";
  ASSERT_TRUE(WriteQrPublicKeyFile(kZeroAKey, path));
  const std::vector<uint8_t> file = test::ReadAll(path);
  ASSERT_EQ(file.size(), 152u);
  const std::vector<uint8_t> head(file.begin(), file.begin() + 24);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x94, 0,    0,    0,     // length 148
                                        6,    2,    0,    0,     // public-key blob, version 2
                                        0x00, 0xA4, 0,    0,     // RSA key exchange
                                        'R',  'S',  'A',  '1',   //
                                        0x00, 0x04, 0,    0,     // 1024 bits
                                        0x01, 0x00, 0x01, 0}));  // exponent 65537
  // The first digit pair "0A" lands at byte 24, straight after the header, and the 254 zeros fill
  // the other 127 bytes.
  EXPECT_EQ(file[24], 0x0A);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 25, file.end()), std::vector<uint8_t>(127, 0));

  // Digits in text order, both halves of each byte; lower case counts as its value.
  std::string key = "1f" + std::string(252, '0') + "E7";
  // Pairs map in text order: "1f" goes to byte 24 and the last pair "E7" goes to byte 151, the
  // file's last byte.
  ASSERT_TRUE(WriteQrPublicKeyFile(key, path));
  const std::vector<uint8_t> again = test::ReadAll(path);
  EXPECT_EQ(again[24], 0x1F);
  EXPECT_EQ(again[151], 0xE7);

  // Key files are read-only once written.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // No write bit for owner, group or others remains after the file is written.
  EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);

  // A key text that does not decode writes nothing.
  const auto bad = dir / "bad.vpub";
  // A non-hex character and a 255-digit text each make the writer return false before any file
  // exists, as the check below shows.
  EXPECT_FALSE(WriteQrPublicKeyFile("0G" + std::string(254, '0'), bad));
  EXPECT_FALSE(WriteQrPublicKeyFile(std::string(255, '0'), bad));
  EXPECT_FALSE(std::filesystem::exists(bad));
}

// Each failing import shows exactly one message and leaves no alice-authQR.vpub behind. The
// empty-name row uses a valid key text, so NameMissing there comes from the name alone.
TEST(QrKeyText, ImportMessages) {
  test::TempDir dir;
  const std::string name = (dir / "alice").string();
  const auto path = dir / "alice-authQR.vpub";
  struct Row {
    const char* what;
    std::string text;
    std::string name;
    QrImportStatus status;
    const char* message;
  };
  const Row rows[] = {
      {"257 digits", TextForm(HexOf(257, 1)), name, QrImportStatus::WrongLength,
       "読み取られた公開鍵の長さが短すぎます。"},
      {"255 digits", TextForm(HexOf(255, 1)), name, QrImportStatus::WrongLength,
       "読み取られた公開鍵の長さが短すぎます。"},
      {"stray character", TextForm("0A" + std::string(253, '0') + "-"), name,
       QrImportStatus::WrongLength, "読み取られた公開鍵の長さが短すぎます。"},
      {"no header", HexOf(256, 1), name, QrImportStatus::Missing,
       "iアプリから送信された公開鍵をテキストフィールドにコピー＆ペーストしてください"},
      {"empty name", TextForm(kZeroAKey), "", QrImportStatus::NameMissing,
       "鍵ファイル名が未入力です。\nファイル名を入力してください"},
  };
  for (const Row& r : rows) {
    // A fresh recording interface for each row, so MessageTexts holds only that row's messages.
    test::RecordingUserInterface ui;
    const QrImportOutcome outcome = ImportQrKeyText(r.text, r.name, ui);
    EXPECT_EQ(outcome.status, r.status) << r.what;
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{r.message}) << r.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << r.what;
  }
}

TEST(QrKeyText, ImportWritesNameWithSuffixAndReplaces) {
  test::TempDir dir;
  test::RecordingUserInterface ui;
  const auto path = dir / "bob-authQR.vpub";
  // An older key of that name, read-only like every key file: replaced without a question
  // (the recording interface fails the test on any unscripted question).
  test::WriteAll(path, std::vector<uint8_t>(152, 0xEE));
  ::chmod(path.c_str(), 0444);

  // CR LF line ends and the read-only older file still give Written with no message. Byte 24 of
  // 0x0A in place of 0xEE shows that the content was replaced.
  QrImportOutcome outcome =
      ImportQrKeyText(TextForm(kZeroAKey, "\r\n"), (dir / "bob").string(), ui);
  EXPECT_EQ(outcome.status, QrImportStatus::Written);
  EXPECT_EQ(outcome.path, path);
  EXPECT_TRUE(ui.messages.empty());
  std::vector<uint8_t> file = test::ReadAll(path);
  ASSERT_EQ(file.size(), 152u);
  EXPECT_EQ(file[24], 0x0A);

  // A bare name lands in the current folder.
  const auto previous = std::filesystem::current_path();
  // The folder is switched only around the call, so the bare name resolves inside the scratch
  // folder and the checks that follow run from the original folder.
  std::filesystem::current_path(dir.path());
  outcome = ImportQrKeyText(TextForm(kZeroAKey), "carol", ui);
  std::filesystem::current_path(previous);
  EXPECT_EQ(outcome.status, QrImportStatus::Written);
  // The returned path stays relative, as the name was given.
  EXPECT_EQ(outcome.path, std::filesystem::path("carol-authQR.vpub"));
  EXPECT_TRUE(std::filesystem::exists(dir / "carol-authQR.vpub"));

  // A folder that does not exist: a message naming the file, nothing written.
  outcome = ImportQrKeyText(TextForm(kZeroAKey), (dir / "missing" / "dave").string(), ui);
  // The parent folder does not exist and import does not create it, so the write fails and reports
  // it.
  EXPECT_EQ(outcome.status, QrImportStatus::WriteFailed);
  // Exactly one message, because the earlier imports in this test showed none.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("dave-authQR.vpub"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(QrKeyText, ProducerRoundTrip) {
  QrModulus modulus{};
  // Byte i is i*37+5 cut to eight bits by the cast: 5, 42, 79 and 116 for i = 0 to 3. The values
  // vary enough that any swap or reversal of bytes would show.
  for (size_t i = 0; i < modulus.size(); ++i) modulus[i] = static_cast<uint8_t>(i * 37 + 5);
  const std::vector<uint8_t> file = BuildQrPublicKeyFile(modulus);
  // The result is empty for any blob that FormatQrKeyText refuses.
  const auto text = FormatQrKeyText(file);
  ASSERT_TRUE(text);

  // Header, four lines of 64 upper-case digits in blob order, end line.
  std::vector<std::string> lines;
  size_t start = 0;
  // A line counts only when a '\n' ends it, so six lines means the end line is newline-terminated
  // too.
  for (size_t nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text->substr(start, nl - start));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[5], kEnd);
  EXPECT_EQ(lines[1].substr(0, 8), "052A4F74");  // bytes 5, 42, 79, 116: least significant first
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(lines[static_cast<size_t>(i)].size(), 64u);
    for (char c : lines[static_cast<size_t>(i)])
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
  }

  const QrKeyTextParse parse = ParseQrKeyText(*text);
  ASSERT_EQ(parse.result, QrKeyTextResult::Complete);
  QrModulus back{};
  // DecodeQrKeyText fills back from the digits. Equality with modulus shows that formatting and
  // parsing undo each other here.
  ASSERT_TRUE(DecodeQrKeyText(parse.keyText, back));
  EXPECT_EQ(back, modulus);
}

TEST(QrKeyText, ProducerRefusesWhatTheFormCannotCarry) {
  QrModulus modulus{};
  const std::vector<uint8_t> good = BuildQrPublicKeyFile(modulus);
  struct Row {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  // Each row changes one header byte: length 0x95 = 149, blob type 7, algorithm word 0x2400, magic
  // "RSA2", bit length 0x0800 = 2048, exponent 03 00 01 = 65539.
  const Row rows[] = {{"blob length", 0, 0x95}, {"blob type", 4, 7},   {"algorithm", 9, 0x24},
                      {"magic", 15, '2'},       {"bit length", 17, 8}, {"exponent", 20, 3}};
  for (const Row& r : rows) {
    std::vector<uint8_t> f = good;
    f[r.offset] = r.value;
    EXPECT_FALSE(FormatQrKeyText(f)) << r.what;
  }
  // 151 bytes, one short of the 152 the layout needs.
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  EXPECT_FALSE(FormatQrKeyText(shorter));

  test::TempDir dir;
  std::string text;
  // A file that cannot be opened gives CannotOpen.
  EXPECT_EQ(ReadQrKeyTextFromFile(dir / "none.vpub", text), QrKeyFileRead::CannotOpen);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  test::WriteAll(dir / "long.vpub", longer);
  // One byte too many gives Malformed, so the reader checks the exact size and not just a minimum.
  EXPECT_EQ(ReadQrKeyTextFromFile(dir / "long.vpub", text), QrKeyFileRead::Malformed);
  test::WriteAll(dir / "good.vpub", good);
  // On Ok, text holds the formatted key, and it parses back to 256 digits.
  ASSERT_EQ(ReadQrKeyTextFromFile(dir / "good.vpub", text), QrKeyFileRead::Ok);
  EXPECT_EQ(ParseQrKeyText(text).keyText, std::string(256, '0'));
}

}  // namespace
}  // namespace sorvane
