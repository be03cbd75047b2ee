/*
 * Checks SettingsStore against real files in a temporary folder (Load and Save) and on in-memory
 * text (the static Parse and Merge). Areas covered are defaults, a member-by-member round trip,
 * code page 932 on disk with a UTF8 fallback key, reading in any case, in-place merging that keeps
 * foreign lines, and refusal of unsuitable targets. Scoped helper objects swap the program's
 * random source and the process file-size limit, so identifiers are predictable and a write can be
 * made to fail. Both put the previous state back in their destructors, so each must live inside
 * one test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CodePage932.h"
#include "platform/RandomSource.h"
#include "settings/SettingsStore.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Copies the file byte for byte with no decoding, so tests can search for the code page 932 bytes
// as they were written.
std::string ReadText(const fs::path& file) {
  const std::vector<uint8_t> bytes = test::ReadAll(file);
  return std::string(bytes.begin(), bytes.end());
}

// Writes the string's bytes unchanged, which lets a test put hand-made code page 932 or malformed
// content on disk.
void WriteText(const fs::path& file, const std::string& text) {
  test::WriteAll(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// Names come in directory iteration order, which is unspecified; callers only compare against
// empty, a single name or a count, where order does not matter.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Gives the bytes 0, 1, 2, ... so that generated identifiers are known.
class CountingRandom : public IRandomSource {
 public:
  // Installs itself as the current random source and keeps the one it replaced, which the
  // destructor puts back; instances must therefore be destroyed in reverse order of creation.
  CountingRandom() : previous_(SetCurrentRandom(this)) {}
  ~CountingRandom() override { SetCurrentRandom(previous_); }
  void Fill(uint8_t* out, size_t size) override {
    // next_ is a uint8_t, so after 255 it wraps to 0 and a fill longer than 256 bytes repeats the
    // sequence.
    for (size_t i = 0; i < size; ++i) out[i] = next_++;
  }

 private:
  // Every instance starts at 0, so each test that creates one sees the same bytes from its first
  // Fill.
  uint8_t next_ = 0;
  IRandomSource* previous_;
};

// Every member, so that a round trip is checked member by member.
void ExpectSameSettings(const Settings& a, const Settings& b) {
  EXPECT_EQ(a.destPath1, b.destPath1);
  EXPECT_EQ(a.destPath2, b.destPath2);
  EXPECT_EQ(a.deleteCheck1, b.deleteCheck1);
  EXPECT_EQ(a.deleteCheck2, b.deleteCheck2);
  EXPECT_EQ(a.keyPairRoot, b.keyPairRoot);
  EXPECT_EQ(a.publicKeyName, b.publicKeyName);
  EXPECT_EQ(a.privateKeyName, b.privateKeyName);
  EXPECT_EQ(a.memberFileName, b.memberFileName);
  EXPECT_EQ(a.limitCheck, b.limitCheck);
  EXPECT_EQ(a.zqfSnedMailCheck, b.zqfSnedMailCheck);
  EXPECT_EQ(a.mailCommand, b.mailCommand);
  EXPECT_EQ(a.mailDraftOnly, b.mailDraftOnly);
  EXPECT_EQ(a.encAndDec, b.encAndDec);
  EXPECT_EQ(a.stopDlg, b.stopDlg);
  EXPECT_EQ(a.limitUnit, b.limitUnit);
  EXPECT_EQ(a.noUseContextMenu, b.noUseContextMenu);
  EXPECT_EQ(a.useSmallMenu, b.useSmallMenu);
  EXPECT_EQ(a.smallMenuTopmost, b.smallMenuTopmost);
  EXPECT_EQ(a.smallMenuPosition, b.smallMenuPosition);
  EXPECT_EQ(a.ddSelfEncrypt, b.ddSelfEncrypt);
  EXPECT_EQ(a.smallMenuPositionX, b.smallMenuPositionX);
  EXPECT_EQ(a.smallMenuPositionY, b.smallMenuPositionY);
  EXPECT_EQ(a.languageSel, b.languageSel);
  EXPECT_EQ(a.zqfKeep, b.zqfKeep);
  EXPECT_EQ(a.inquireUSB, b.inquireUSB);
  EXPECT_EQ(a.firstStart, b.firstStart);
  EXPECT_EQ(a.useTimer, b.useTimer);
  EXPECT_EQ(a.timeForTimer, b.timeForTimer);
  EXPECT_EQ(a.autoEncComplusion, b.autoEncComplusion);
  EXPECT_EQ(a.installationId, b.installationId);
}

// Load of a missing file is expected to succeed with defaults, make an identifier in memory only
// and leave the folder empty, so nothing reaches disk before Save.
TEST(SettingsStore, FreshInstallationHasTheDefaultsAndWritesNothingOnLoad) {
  test::TempDir dir;
  // Created before Load because the identifier is drawn during Load; the expected hex text depends
  // on this source.
  CountingRandom random;
  SettingsStore store;
  ASSERT_TRUE(store.Load(dir / "Values.dat"));
  const Settings& s = store.Values();
  EXPECT_EQ(s.languageSel, "JP");
  EXPECT_EQ(s.useSmallMenu, 1);
  EXPECT_EQ(s.smallMenuPosition, 4);  // bottom-right
  EXPECT_EQ(s.smallMenuTopmost, 1);
  EXPECT_EQ(s.inquireUSB, 1);
  EXPECT_EQ(s.useTimer, 1);
  EXPECT_EQ(s.timeForTimer, 1);
  EXPECT_EQ(s.encAndDec, 0);
  EXPECT_EQ(s.firstStart, 1);
  EXPECT_EQ(s.zqfKeep, 0);
  EXPECT_EQ(s.noUseContextMenu, 0);
  EXPECT_EQ(s.limitUnit, 0);
  EXPECT_EQ(s.smallMenuPositionX, 0);
  EXPECT_TRUE(s.destPath1.empty() && s.destPath2.empty() && s.keyPairRoot.empty() &&
              s.publicKeyName.empty() && s.privateKeyName.empty() && s.memberFileName.empty());
  // The identifier comes from the random source: bytes 00..0F.
  EXPECT_EQ(s.installationId, "000102030405060708090A0B0C0D0E0F");
  EXPECT_TRUE(store.InstallationIdCreated());
  // An empty folder shows that Load wrote neither the settings file nor any temporary file.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

// Every member is set away from its default, including 64-bit extremes, a 600-byte path and texts
// with blanks, quotes and Japanese, and a second store must read all of them back.
TEST(SettingsStore, EveryValueRoundTripsIncludingWideNumbersAndLongTexts) {
  test::TempDir dir;
  SettingsStore store;
  Settings& s = store.Values();
  // 599 'p' characters plus the leading slash give exactly 600 bytes, asserted next so the length
  // under test cannot drift.
  const std::string longPath = "/" + std::string(599, 'p');
  ASSERT_EQ(longPath.size(), 600u);
  s.destPath1 = longPath;
  s.destPath2 = "/データ/暗号化フォルダ/表ソ能";  // trail bytes 0x5C in code page 932
  s.deleteCheck1 = 12345678901;                   // 11 digits
  // Written as minus the maximum minus 1 because 9223372036854775808 does not fit a signed 64-bit
  // literal.
  s.deleteCheck2 = -9223372036854775807 - 1;
  s.keyPairRoot = "  /keys with blanks  ";
  s.publicKeyName = "\"quoted\"";
  s.privateKeyName = "山田.vpri";
  s.memberFileName = "member.dat";
  s.limitCheck = 9223372036854775807;
  s.zqfSnedMailCheck = 2;
  s.mailCommand = "/opt/メール/bin/compose --new";
  s.mailDraftOnly = 1;
  s.encAndDec = 1;
  s.stopDlg = 1;
  // 4000000000 is past the 32-bit signed range, so the round trip shows this value is kept at
  // 64-bit width.
  s.limitUnit = 4000000000;
  s.useSmallMenu = 0;
  s.smallMenuTopmost = 0;
  s.smallMenuPosition = 0;
  s.ddSelfEncrypt = 1;
  s.smallMenuPositionX = -1200;
  s.smallMenuPositionY = 99999999999;
  s.languageSel = "EN";
  s.zqfKeep = 1;
  s.inquireUSB = 0;
  s.firstStart = 0;
  s.useTimer = 0;
  s.timeForTimer = 10;
  s.autoEncComplusion = 1;
  s.installationId = "ABCDEF0123456789";
  ASSERT_TRUE(store.Save(dir / "Values.dat"));

  SettingsStore again;
  ASSERT_TRUE(again.Load(dir / "Values.dat"));
  // An identifier read from the file, here a valid 16-character one, must be kept rather than
  // replaced.
  EXPECT_FALSE(again.InstallationIdCreated());
  ExpectSameSettings(again.Values(), s);
}

// Covers both directions of the on-disk encoding: UTF-8 in memory becomes code page 932 in the
// file, and a code page 932 file written by hand loads as UTF-8.
TEST(SettingsStore, TextsAreCodePage932OnDisk) {
  test::TempDir dir;
  SettingsStore store;
  store.Values().destPath1 = "/ホーム/暗号";
  ASSERT_TRUE(store.Save(dir / "Values.dat"));
  const std::string file = ReadText(dir / "Values.dat");
  EXPECT_NE(file.find("DestPath1=" + Utf8ToCp932("/ホーム/暗号") + "\n"), std::string::npos);
  // The UTF-8 spelling cannot be found once the bytes were converted, because the two encodings
  // differ for these characters.
  EXPECT_EQ(file.find("/ホーム"), std::string::npos);  // no UTF-8 bytes
  EXPECT_EQ(file.find(".UTF8"), std::string::npos);    // nothing needed beyond code page 932

  // A file written elsewhere in code page 932 reads as UTF-8.
  WriteText(dir / "hand.dat", "[ZQF]\nDestPath2=" + Utf8ToCp932("C:\\表示\\ソフト") + "\n");
  SettingsStore hand;
  ASSERT_TRUE(hand.Load(dir / "hand.dat"));
  EXPECT_EQ(hand.Values().destPath2, "C:\\表示\\ソフト");
}

// Texts that code page 932 cannot represent, or that hold a line break, must come back exactly;
// the file keeps a lossy plain key beside a full form.
TEST(SettingsStore, TextsCodePage932CannotHoldSurviveInFull) {
  test::TempDir dir;
  const std::vector<std::string> texts = {
      "/home/josé/clés",   // Latin letters outside code page 932
      "/tmp/😀 emoji",      // outside the basic plane
      "/tmp/line\nbreak",  // a line cannot hold a line break
      "100%é \"q\" ",      // the escape character itself, quotes, a trailing blank
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    SettingsStore store;
    store.Values().keyPairRoot = text;
    // Each iteration saves to the same path and replaces the previous case, so each text is read
    // back on its own.
    ASSERT_TRUE(store.Save(dir / "Values.dat"));
    const std::string file = ReadText(dir / "Values.dat");
    SettingsStore again;
    ASSERT_TRUE(again.Load(dir / "Values.dat"));
    EXPECT_EQ(again.Values().keyPairRoot, text);
    // The plain key still holds a readable code page 932 form on its own line.
    EXPECT_NE(file.find("\nkeyPairRoot="), std::string::npos);
  }
}

// A person editing the file sees only the plain key; an edited plain value must win over a
// DestPath1.UTF8 line that no longer matches it.
TEST(SettingsStore, HandEditOfPlainKeyWinsOverStaleFullForm) {
  test::TempDir dir;
  SettingsStore store;
  store.Values().destPath1 = "/home/josé";
  ASSERT_TRUE(store.Save(dir / "Values.dat"));
  std::string file = ReadText(dir / "Values.dat");
  ASSERT_NE(file.find("DestPath1.UTF8="), std::string::npos);
  // é has no code page 932 form, so the plain line holds a question mark in its place.
  const std::string plain = "DestPath1=/home/jos?";
  ASSERT_NE(file.find(plain), std::string::npos);
  // Only the plain line is replaced; the DestPath1.UTF8 line stays behind, now stale.
  file.replace(file.find(plain), plain.size(), "DestPath1=/srv/edited");
  WriteText(dir / "Values.dat", file);

  SettingsStore again;
  ASSERT_TRUE(again.Load(dir / "Values.dat"));
  EXPECT_EQ(again.Values().destPath1, "/srv/edited");
  // Saving a text code page 932 holds drops the full form.
  ASSERT_TRUE(again.Save(dir / "Values.dat"));
  // /srv/edited is plain ASCII, so no full form is needed and the stale one must be removed.
  EXPECT_EQ(ReadText(dir / "Values.dat").find("DestPath1.UTF8"), std::string::npos);
}

// Key and section names match in any case and blanks around key and value are trimmed. Merge
// rewrites an existing KeyPairRoot line under the spelling keyPairRoot.
TEST(SettingsStore, ReadsKeyAndSectionNamesInAnyCaseAndWritesKeyPairRootItsOwnWay) {
  const Settings a = SettingsStore::Parse("[ZQF]\nkeyPairRoot=/a\n");
  // ' /b ' with blanks on both sides and around the equals sign reads as '/b'.
  const Settings b = SettingsStore::Parse("[zqf]\nKEYPAIRROOT = /b \nlanguagesel=EN\n");
  EXPECT_EQ(a.keyPairRoot, "/a");
  EXPECT_EQ(b.keyPairRoot, "/b");
  EXPECT_EQ(b.languageSel, "EN");

  const std::string out = SettingsStore::Merge("[ZQF]\nKeyPairRoot=/old\n", a);
  // rfind at position 0 is a prefix test: the output must start with the header and the rewritten
  // key line.
  EXPECT_EQ(out.rfind("[ZQF]\nkeyPairRoot=/a\n", 0), 0u) << out;
  // The old spelling must be gone, showing the line was replaced rather than a second one added.
  EXPECT_EQ(out.find("KeyPairRoot"), std::string::npos);
}

// Number reading skips leading blanks, takes an optional sign and digits up to the first
// non-digit, gives 0 when there are no digits, and clamps values past the 64-bit range to its
// ends.
TEST(SettingsStore, ReadsNumbersLikeTheProfileFunctions) {
  struct Case {
    const char* text;
    int64_t expected;
  };
  // UseSmallMenu defaults to 1, so an empty value is told apart from 0.
  const Case cases[] = {
      {"0", 0},
      {"", 1},
      {" 7 ", 7},
      {"-5", -5},
      {"+3", 3},
      {"12abc", 12},
      {"abc", 0},
      {"12345678901", 12345678901},
      {"9223372036854775807", 9223372036854775807},
      {"99999999999999999999999", 9223372036854775807},
      {"-9223372036854775808", -9223372036854775807 - 1},
      {"-99999999999999999999999", -9223372036854775807 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case is a one-key file UseSmallMenu=<text>; for example '12abc' stops at 'a' and gives
    // 12.
    const Settings s = SettingsStore::Parse(std::string("[ZQF]\nUseSmallMenu=") + c.text + "\n");
    EXPECT_EQ(s.useSmallMenu, c.expected);
  }
  // "LimitUnit" is text converted to a number: empty and missing both give 0.
  EXPECT_EQ(SettingsStore::Parse("[ZQF]\nLimitUnit=\n").limitUnit, 0);
  // The digits before the blank are used and the rest ignored, as with the numeric keys.
  EXPECT_EQ(SettingsStore::Parse("[ZQF]\nLimitUnit=42 days\n").limitUnit, 42);
  // An empty language becomes "JP"; a quoted value loses its quotes.
  EXPECT_EQ(SettingsStore::Parse("[ZQF]\nLanguageSel=\n").languageSel, "JP");
  // The quotes are removed but the blanks inside them are kept, although trimming would otherwise
  // drop them.
  EXPECT_EQ(SettingsStore::Parse("[ZQF]\nDestPath1=\" /x \"\n").destPath1, " /x ");
  // Only the "ZQF" section counts, and within it the first line of a key.
  const Settings s = SettingsStore::Parse(
      "[Other]\nEncAndDec=1\n[ZQF]\nEncAndDec=0\nEncAndDec=1\n[ZQF]\nZqfKeep=1\n");
  // EncAndDec=1 under [Other] and the later EncAndDec=1 under [ZQF] are both ignored, so the first
  // [ZQF] line, 0, is read.
  EXPECT_EQ(s.encAndDec, 0);
  // A second [ZQF] header does not reopen the section: its ZqfKeep=1 is ignored and the default 0
  // stays.
  EXPECT_EQ(s.zqfKeep, 0);
}

// Save must rewrite only the lines of keys the store owns in the first [ZQF] section. Comments,
// blank lines, unknown keys, other sections, CRLF endings and an unterminated last line must stay,
// and missing keys are added at the end of that section, before its trailing blank line.
TEST(SettingsStore, WriterKeepsEverythingItDoesNotOwnInPlace) {
  test::TempDir dir;
  const std::string before =
      "; settings of this installation\r\n"
      "[Other]\r\n"
      "DestPath1=not ours\r\n"
      "\r\n"
      "[ZQF]\r\n"
      "; hand-written note\r\n"
      "NoUseContextMenu=1\r\n"
      "DestPath1=/old\r\n"
      "Foo = bar \r\n"
      "KEYPAIRROOT=/keys\r\n"
      "DestPath1=/second line of the key\r\n"
      "\r\n"
      "[Later]\r\n"
      "x=" +
      Utf8ToCp932("値") + "";  // last line without a line ending
  WriteText(dir / "Values.dat", before);

  SettingsStore store;
  ASSERT_TRUE(store.Load(dir / "Values.dat"));
  EXPECT_EQ(store.Values().noUseContextMenu, 1);  // honoured at start-up
  EXPECT_EQ(store.Values().destPath1, "/old");
  store.Values().destPath1 = "/new";
  store.Values().noUseContextMenu = 0;  // never written by the store
  store.Values().installationId = "ID";
  ASSERT_TRUE(store.Save(dir / "Values.dat"));

  // These are the keys the file lacked, in the store's own order and in the file's CRLF style.
  // NoUseContextMenu is not among them, and DestPath1 and keyPairRoot are absent because they were
  // already present.
  const std::string appended =
      "MemberFileName=\r\nDestPath2=\r\nDeleteCheck1=0\r\nDeleteCheck2=0\r\nLimitCheck=0\r\n"
      "ZQFSnedMailCheck=0\r\nMailCommand=\r\nMailDraftOnly=0\r\n"
      "LimitUnit=0\r\nLanguageSel=JP\r\nUseSmallMenu=1\r\n"
      "SmallMenuTopmost=1\r\nSmallMenuPosition=4\r\nDDSelfEncrypt=0\r\n"
      "SmallMenuPositionX=0\r\nSmallMenuPositionY=0\r\nFirstStart=1\r\nStopDlg=0\r\n"
      "EncAndDec=0\r\nZqfKeep=0\r\nInquireUSB=1\r\nPublicKeyName=\r\nPrivateKeyName=\r\n"
      "UseTimer=1\r\nTimeForTimer=1\r\nAutoEncComplusion=0\r\nInstallationId=ID\r\n";
  // Only the first DestPath1 line is updated; the later duplicate, which Load ignored, is left as
  // it was.
  const std::string expected =
      "; settings of this installation\r\n"
      "[Other]\r\n"
      "DestPath1=not ours\r\n"
      "\r\n"
      "[ZQF]\r\n"
      "; hand-written note\r\n"
      "NoUseContextMenu=1\r\n"
      "DestPath1=/new\r\n"
      "Foo = bar \r\n"
      "keyPairRoot=/keys\r\n"
      "DestPath1=/second line of the key\r\n" +
      appended +
      "\r\n"
      "[Later]\r\n"
      "x=" +
      Utf8ToCp932("値");
  EXPECT_EQ(ReadText(dir / "Values.dat"), expected);

  SettingsStore again;
  ASSERT_TRUE(again.Load(dir / "Values.dat"));
  // NoUseContextMenu=1 survives because Save left its line alone, even though the value in memory
  // was 0.
  EXPECT_EQ(again.Values().noUseContextMenu, 1);
}

// A file without the section gets [ZQF] appended after a line ending added to its unterminated
// last line. The new section begins with MemberFileName then DestPath1 and holds values that read
// back as the defaults.
TEST(SettingsStore, AddsTheSectionWhenTheFileHasNone) {
  const Settings s;
  const std::string out = SettingsStore::Merge("[Other]\na=1", s);
  EXPECT_EQ(out.rfind("[Other]\na=1\n[ZQF]\nMemberFileName=\nDestPath1=\n", 0), 0u) << out;
  // A default-constructed Settings written out reads back with the default position 4.
  EXPECT_EQ(SettingsStore::Parse(out).smallMenuPosition, 4);
}

// A file whose last line ends in a carriage return without a line feed: the return is that
// line's ending (not part of a value or section name), and saving keeps what the file meant, so
// a second save changes nothing.
TEST(SettingsStore, ALastLineEndingInACarriageReturnKeepsItsMeaningWhenSaved) {
  const struct {
    const char* file;
    const char* language;
  } cases[] = {{"[zqf\r", "JP"}, {"[ZQF]\r\nLanguageSel=EN\r", "EN"}, {"[Other]\na=1\r", "JP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Settings read = SettingsStore::Parse(c.file);
    EXPECT_EQ(read.languageSel, c.language);
    const std::string saved = SettingsStore::Merge(c.file, read);
    const Settings readBack = SettingsStore::Parse(saved);
    // Merging into empty text writes every value, so comparing two such outputs checks readBack
    // against read without listing members.
    EXPECT_EQ(SettingsStore::Merge("", readBack), SettingsStore::Merge("", read));
    // A second save of the same values must change nothing.
    EXPECT_EQ(SettingsStore::Merge(saved, readBack), saved);
    EXPECT_EQ(saved.find("\r["), std::string::npos) << "a section glued to the line before";
  }
}

TEST(SettingsStore, EveryCopyOfADroppedFullFormGoesAtTheFirstSave) {
  // A full form written twice (a hand edit, another program), the second one found by fuzzing
  // without a line ending: a save that drops the full form drops every copy, so that the next
  // save changes nothing and no copy is read back as the value.
  const struct {
    const char* file;
    const char* destPath1;
  } cases[] = {
      {"[zqf\ninstallationid.utf8=\ninstallationid.utf8=", ""},
      {"[ZQF]\r\nDestPath1=/srv/a\r\nDestPath1.UTF8=%2Fsrv%2Fa\r\nDestPath1.UTF8=%2Fsrv%2Fb\r\n",
       "/srv/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Settings read = SettingsStore::Parse(c.file);
    // In the second case the plain value /srv/a is read and neither UTF8 copy overrides it.
    EXPECT_EQ(read.destPath1, c.destPath1);
    const std::string saved = SettingsStore::Merge(c.file, read);
    // Both spellings are checked because the first case spells the key in lower case.
    EXPECT_EQ(saved.find(".utf8"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(".UTF8"), std::string::npos) << saved;
    const Settings readBack = SettingsStore::Parse(saved);
    EXPECT_EQ(readBack.destPath1, c.destPath1);
    EXPECT_EQ(SettingsStore::Merge(saved, readBack), saved);
  }
}

// Save through a symbolic link must write the link's target, leave the link in place, keep the
// target's 0640 mode and leave no temporary file beside it.
TEST(SettingsStore, SavingLeavesNoTemporaryFileAndKeepsPermissionsAndLinks) {
  test::TempDir dir;
  fs::create_directory(dir / "real");
  WriteText(dir / "real" / "Values.dat", "[ZQF]\nFoo=1\n");
  ::chmod((dir / "real" / "Values.dat").c_str(), 0640);
  fs::create_symlink(dir / "real" / "Values.dat", dir / "Values.dat");

  SettingsStore store;
  store.Values().zqfKeep = 1;
  ASSERT_TRUE(store.Save(dir / "Values.dat"));
  EXPECT_TRUE(fs::is_symlink(dir / "Values.dat"));
  // The target's folder holds only the file itself, so any temporary file used to replace it is
  // gone.
  EXPECT_EQ(FolderEntries(dir / "real"), std::vector<std::string>{"Values.dat"});
  struct stat st {};
  ASSERT_EQ(::stat((dir / "real" / "Values.dat").c_str(), &st), 0);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const std::string file = ReadText(dir / "real" / "Values.dat");
  // The existing Foo=1 line stays first; the changed value is added after it.
  EXPECT_EQ(file.rfind("[ZQF]\nFoo=1\n", 0), 0u);
  EXPECT_NE(file.find("ZqfKeep=1\n"), std::string::npos);
}

// With the folder read-only, both Save and SaveMiniWindowPosition must fail and leave the file and
// the folder as they were.
TEST(SettingsStore, FailedWriteLeavesTheOldFileIntact) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  test::TempDir dir;
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  const std::string before = "[ZQF]\nDestPath1=/old\n";
  WriteText(folder / "Values.dat", before);
  ::chmod(folder.c_str(), 0555);

  SettingsStore store;
  store.Values().destPath1 = "/new";
  EXPECT_FALSE(store.Save(folder / "Values.dat"));
  EXPECT_FALSE(SettingsStore::SaveMiniWindowPosition(folder / "Values.dat", 1, 2));
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadText(folder / "Values.dat"), before);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Values.dat"});
}

// Fails every write past a few bytes, for root as well: a file-size limit.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it back
  // without privilege.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is restored before the handler, so no write between the two steps can meet the limit
  // with the default action for SIGXFSZ in place.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

// An 8-byte file-size limit lets the save start but makes its write fail partway; the old file
// must be untouched and no temporary file left.
TEST(SettingsStore, WriteFailingHalfwayLeavesTheOldFileIntact) {
  test::TempDir dir;
  const std::string before = "[ZQF]\nDestPath1=/old\n";
  WriteText(dir / "Values.dat", before);
  SettingsStore store;
  store.Values().destPath1 = "/new";
  {
    // Scoped to this block, so the limit is lifted before the checks and the rest of the test.
    FileSizeLimit limit(8);
    EXPECT_FALSE(store.Save(dir / "Values.dat"));
  }
  EXPECT_EQ(ReadText(dir / "Values.dat"), before);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Values.dat"});
}

// A FIFO and a directory at the settings path must make Load fail with the defaults kept and Save
// refuse, leaving both in place.
TEST(SettingsStore, SomethingOtherThanAFileIsNeitherReadNorReplaced) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);  // must not block
  fs::create_directory(dir / "dir.dat");
  for (const char* name : {"fifo.dat", "dir.dat"}) {
    SCOPED_TRACE(name);
    SettingsStore store;
    EXPECT_FALSE(store.Load(dir / name));
    EXPECT_EQ(store.Values().languageSel, "JP");
    EXPECT_FALSE(store.Save(dir / name));
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.dat"));
  EXPECT_TRUE(fs::is_directory(dir / "dir.dat"));
  // Exactly the FIFO and the directory remain: nothing was created beside them.
  EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);
}

// With mode 0200 the file can be written but not read, so Load must fail and Save must refuse
// rather than replace content it could not read.
TEST(SettingsStore, UnreadableFileIsNeitherTrustedNorOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  test::TempDir dir;
  const std::string before = "[ZQF]\nLanguageSel=EN\n";
  WriteText(dir / "Values.dat", before);
  ::chmod((dir / "Values.dat").c_str(), 0200);

  SettingsStore store;
  EXPECT_FALSE(store.Load(dir / "Values.dat"));
  EXPECT_EQ(store.Values().languageSel, "JP");  // defaults
  EXPECT_FALSE(store.Save(dir / "Values.dat"));
  ::chmod((dir / "Values.dat").c_str(), 0600);
  EXPECT_EQ(ReadText(dir / "Values.dat"), before);
}

// A file one byte over kMaxFileSize must be rejected by Load and kept at its size by Save.
TEST(SettingsStore, OversizedFileIsNeitherTrustedNorOverwritten) {
  test::TempDir dir;
  WriteText(dir / "Values.dat", "[ZQF]\nLanguageSel=EN\n");
  fs::resize_file(dir / "Values.dat", SettingsStore::kMaxFileSize + 1);  // sparse
  SettingsStore store;
  EXPECT_FALSE(store.Load(dir / "Values.dat"));
  EXPECT_EQ(store.Values().languageSel, "JP");
  EXPECT_FALSE(store.Save(dir / "Values.dat"));
  EXPECT_EQ(fs::file_size(dir / "Values.dat"), SettingsStore::kMaxFileSize + 1);
}

TEST(SettingsStore, MiniWindowMoveWritesOnlyItsPosition) {
  test::TempDir dir;
  WriteText(dir / "Values.dat", "[ZQF]\nSmallMenuPosition=0\nSmallMenuPositionX=5\nZqfKeep=1\n");
  // Only SmallMenuPositionX is rewritten in place and the missing SmallMenuPositionY is appended;
  // SmallMenuPosition=0 and ZqfKeep stay. The Y value needs more than 32 bits.
  ASSERT_TRUE(SettingsStore::SaveMiniWindowPosition(dir / "Values.dat", -20, 12345678901));
  EXPECT_EQ(ReadText(dir / "Values.dat"),
            "[ZQF]\nSmallMenuPosition=0\nSmallMenuPositionX=-20\nZqfKeep=1\n"
            "SmallMenuPositionY=12345678901\n");
  // A fresh installation gets the section.
  ASSERT_TRUE(SettingsStore::SaveMiniWindowPosition(dir / "new.dat", 3, 4));
  // For a missing file the result is just the section header and the two position keys.
  EXPECT_EQ(ReadText(dir / "new.dat"), "[ZQF]\nSmallMenuPositionX=3\nSmallMenuPositionY=4\n");
}

// The identifier made at the first Load must be 32 characters and valid, survive Save and Load
// unchanged, and be replaced when the file holds one that fails IsValidInstallationId.
TEST(SettingsStore, InstallationIdIsMadeOnceAndKept) {
  test::TempDir dir;
  std::string id;
  {
    SettingsStore store;
    // No CountingRandom here, so the identifier comes from whichever random source is current.
    ASSERT_TRUE(store.Load(dir / "Values.dat"));
    ASSERT_TRUE(store.InstallationIdCreated());
    id = store.Values().installationId;
    ASSERT_TRUE(store.Save(dir / "Values.dat"));
  }
  EXPECT_EQ(id.size(), 32u);
  EXPECT_TRUE(IsValidInstallationId(id));
  SettingsStore again;
  ASSERT_TRUE(again.Load(dir / "Values.dat"));
  EXPECT_FALSE(again.InstallationIdCreated());
  EXPECT_EQ(again.Values().installationId, id);

  // An identifier that cannot name files is replaced.
  WriteText(dir / "bad.dat", "[ZQF]\nInstallationId=../../etc/x\n");
  SettingsStore bad;
  ASSERT_TRUE(bad.Load(dir / "bad.dat"));
  EXPECT_TRUE(bad.InstallationIdCreated());
  EXPECT_TRUE(IsValidInstallationId(bad.Values().installationId));
}

// In these cases letters, digits, '-' and '_' are accepted, while empty text, a slash, a blank,
// dots and non-ASCII letters are rejected.
TEST(SettingsStore, IdentifierRules) {
  struct Case {
    const char* id;
    bool valid;
  };
  const Case cases[] = {{"00FFab-_", true}, {"", false},   {"a/b", false},
                        {"a b", false},     {"..", false}, {"ÄÖ", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidInstallationId(c.id), c.valid) << c.id;
  // 64 characters is accepted and 65 is not, fixing the upper length bound.
  EXPECT_TRUE(IsValidInstallationId(std::string(64, 'A')));
  EXPECT_FALSE(IsValidInstallationId(std::string(65, 'A')));
}

}  // namespace
}  // namespace sorvane
