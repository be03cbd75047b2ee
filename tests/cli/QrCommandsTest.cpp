// sorvane-cli qr show / qr import run as a program. The barcodes it draws and saves are read
// back with zbar's command-line reader, so what is checked is what a phone would see.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "net/ServicePage.h"
#include "net/ServiceSettings.h"
#include "platform/CodePage932.h"
#include "platform/LittleEndian.h"
#include "tests/cli/CliRun.h"
#include "tests/qr/ZbarReader.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using test::CliLaunch;
using test::CliRun;
using test::Contains;
using test::Lines;
using test::ReadAll;
using test::RunCli;
using test::TempDir;
using test::ZbarAvailable;
using test::ZbarDecodeFile;

void WriteText(const fs::path& file, const std::string& text) {
  test::WriteAll(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// ------------------------------------------------------------------------------ key fixtures

using Modulus = std::array<uint8_t, 128>;

// A modulus whose bytes all differ from their neighbours, so that any reordering shows.
Modulus TestModulus(uint8_t seed) {
  // Because 37 is odd it shares no factor with 256, so i * 37 wraps to a different byte for every
  // i below 256. All 128 bytes therefore differ, and each differs from its neighbour by 37. With
  // seed 11 the modulus starts 11, 48, 85, 122.
  Modulus m{};
  for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i * 37 + seed);
  return m;
}

// A public-key file of a 1024-bit RSA key-exchange key with exponent 65537.
void WritePublicKey(const fs::path& file, const Modulus& modulus, uint32_t exponent = 65537) {
  // The file is 152 bytes: a 24-byte header followed by the 128 modulus bytes from offset 24.
  std::vector<uint8_t> bytes(152);
  // The first field holds 148, which is the file's 152 bytes less this four-byte field itself.
  StoreU32(&bytes[0], 148);
  bytes[4] = 6;  // public-key blob, version 2
  bytes[5] = 2;
  StoreU32(&bytes[8], 0xA400);
  bytes[12] = 'R';
  bytes[13] = 'S';
  bytes[14] = 'A';
  bytes[15] = '1';
  // Offset 16 holds the key length in bits and offset 20 the exponent. Passing another exponent
  // makes a file the program must refuse, as RefusalsWriteNothing does with 3.
  StoreU32(&bytes[16], 1024);
  StoreU32(&bytes[20], exponent);
  // The modulus is stored in the order given, so modulus[0] becomes byte 24.
  std::copy(modulus.begin(), modulus.end(), bytes.begin() + 24);
  test::WriteAll(file, bytes);
}

// The service's key text: lower-case hex, most significant byte (the blob's last) first.
std::string ServiceHex(const Modulus& modulus) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // The test i-- > 0 checks before it decrements, so the body sees 127 down to 0 and never wraps
  // below zero. The 128 bytes give 256 digits, starting with the blob's last byte.
  for (size_t i = modulus.size(); i-- > 0;) {
    // The high nibble comes first, then the low one, so the byte 0x0B gives "0b".
    text += kDigits[modulus[i] >> 4];
    text += kDigits[modulus[i] & 15];
  }
  return text;
}

// The QR text form: upper-case hex in blob order, four lines of 64 digits.
std::string QrReading(const Modulus& modulus, const std::string& eol) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The lines before the header and the words after the end line stand for a reader's extra text,
  // which import has to skip. The eol parameter lets the same reading be built with CR LF or with
  // LF.
  std::string text = "Reader result" + eol + eol + "---- ZQF-P2P QRCode Public Key ----" + eol;
  for (size_t i = 0; i < modulus.size(); ++i) {
    text += kDigits[modulus[i] >> 4];
    text += kDigits[modulus[i] & 15];
    // A line ends after indices 31, 63, 95 and 127. That gives four lines of 64 digits, and no
    // digits follow the last break.
    if (i % 32 == 31) text += eol;
  }
  return text + "--End of data--" + eol + "trailing words" + eol;
}

// The "d/?" page URL the barcode of keyFile must carry.
std::string ExpectedUrl(const Modulus& modulus, const std::string& encodedMail,
                        const std::string& base64Name, const fs::path& keyFile) {
  // The parameters come in the order pk, ma, nm, gt, then the fixed op=1 and pt=0. The mail and
  // name arrive already encoded, so each test spells out its exact expected form. The gt value
  // comes from KeyFileCreationTime of the file the test wrote.
  return ServiceSettings{}.baseUrl + "d/?pk=" + ServiceHex(modulus) + "&ma=" + encodedMail +
         "&nm=" + base64Name + "&gt=" + std::to_string(KeyFileCreationTime(keyFile)) + "&op=1&pt=0";
}

// What the symbol holds: the sentence in code page 932, then the URL.
std::string ExpectedContent(const std::string& url) {
  // The sentence and the URL are converted together. The result is compared with what
  // ZbarDecodeFile returns for the symbol.
  return Utf8ToCp932("これは、フェロリンクのURLと登録する公開鍵情報(1024bit)です。" + url);
}

// -------------------------------------------------------------------------------- reading back

using Matrix = std::vector<std::vector<bool>>;  // [row][column], true = dark

// The picture drawn by the half-block lines at the top of the output (up to the first empty
// line): each character is two pixel rows; its painted halves are the dark pixels, or with
// invert the light ones. Rows are cut to the width so that the square picture comes back.
Matrix PictureFromHalfBlocks(const std::string& out, bool invert) {
  Matrix rows;
  std::istringstream lines(out);
  std::string line;
  // Reading stops at the first empty line, which separates the picture from the URL printed after
  // it, or at the end of the output.
  while (std::getline(lines, line) && !line.empty()) {
    std::vector<bool> top, bottom;
    for (size_t i = 0; i < line.size();) {
      bool t = false, b = false;
      // A space is one byte with neither half painted. Each of the three block sequences is three
      // bytes and paints the top half, the bottom half or both.
      if (line[i] == ' ') {
        i += 1;
      } else if (line.compare(i, 3, "\xE2\x96\x80") == 0) {
        t = true;
        i += 3;
      } else if (line.compare(i, 3, "\xE2\x96\x84") == 0) {
        b = true;
        i += 3;
      } else if (line.compare(i, 3, "\xE2\x96\x88") == 0) {
        t = b = true;
        i += 3;
      } else {
        // Any other byte, such as an escape sequence left in the text, fails the test and gives
        // back an empty picture.
        ADD_FAILURE() << "unexpected byte "
                      << static_cast<int>(static_cast<unsigned char>(line[i]));
        return {};
      }
      // This is an XOR with invert. Without invert a painted half is dark; with invert an
      // unpainted half is dark.
      top.push_back(t != invert);
      bottom.push_back(b != invert);
    }
    rows.push_back(top);
    rows.push_back(bottom);
  }
  // Only as many rows are kept as the first row has columns. A 29-module symbol is drawn in 15
  // lines, which is 30 rows, so the last, padding row is dropped.
  if (!rows.empty()) rows.resize(rows.front().size());
  return rows;
}

// Writes the picture as a grey-scale image, scale pixels per module.
void WritePgm(const Matrix& picture, int scale, const fs::path& file) {
  // For example, 29 modules at scale 3 give an 87 by 87 image.
  const size_t side = picture.size() * static_cast<size_t>(scale);
  std::ofstream out(file, std::ios::binary);
  // This is the binary PGM header: the magic, width and height, and a maximum grey of 255,
  // followed by one byte per pixel.
  out << "P5\n" << side << ' ' << side << "\n255\n";
  for (size_t y = 0; y < side; ++y) {
    for (size_t x = 0; x < side; ++x) {
      // Integer division maps each pixel to the module it falls in. Dark modules become black (0)
      // and light ones white (255).
      out.put(picture[y / static_cast<size_t>(scale)][x / static_cast<size_t>(scale)] ? '\0'
                                                                                      : '\xFF');
    }
  }
}

// Runs sorvane-cli with its standard output on a pseudo-terminal (and NO_COLOR as given, or
// removed) and returns what the terminal received, with the terminal's CR LF line ends turned
// back into LF.
std::string RunCliOnTerminal(const std::vector<std::string>& args, const char* noColour) {
  // The parent keeps only the master side, and only the child opens the slave. Once the child
  // exits no slave descriptor remains, which is what ends the reading below.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  // ptsname returns a static buffer, so the name is copied into a string at once.
  const std::string slave = ::ptsname(master);
  std::vector<std::string> argvStrings{SORVANE_CLI_BINARY};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn takes non-const char* arrays ending in nullptr. These pointers point into
  // argvStrings, which must stay alive until the spawn.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  CliLaunch launch;
  // NO_COLOR is always removed from the inherited environment and set again only when noColour is
  // given. This way the test runner's own NO_COLOR cannot change the result.
  launch.removedVariables = {"NO_COLOR"};
  if (noColour != nullptr) launch.setVariables["NO_COLOR"] = noColour;
  std::vector<std::string> envStrings = test::ChildEnvironment(launch);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to the terminal; input and error go to /dev/null. So the program
  // sees a terminal on output alone, and the master receives nothing but that output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, slave.c_str(), O_WRONLY | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  std::string received;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << SORVANE_CLI_BINARY;
    ::close(master);
    return received;
  }
  // Read while the program writes (a terminal buffers little); the end shows as EIO once the
  // program has closed its side.
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // A result of zero or below ends the loop, so any read error stops it as well as EIO.
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ::close(master);
  // A failed exit is only recorded, not asserted. The text is still returned, so the test can
  // report what arrived.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text;
  // Every CR is dropped, not only those before an LF, so the program's own output must contain
  // none.
  for (char c : received) {
    if (c != '\r') text += c;
  }
  return text;
}

class CliQrShow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test of this fixture decodes with zbarimg, so without it the tests are skipped rather
    // than failed.
    if (!ZbarAvailable()) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
  }
};

// ------------------------------------------------------------------------------------- qr show

TEST_F(CliQrShow, BitmapAndTerminalSymbolCarryTheSentenceAndTheUrl) {
  TempDir scratch;
  TempDir keys;
  const Modulus modulus = TestModulus(11);
  const fs::path key = keys / "alice.vpub";
  WritePublicKey(key, modulus);
  const fs::path bitmap = keys / "alice-QRCode.bmp";
  // --lang en makes the "Bitmap:" label English. The bitmap is written into the key folder.
  const CliRun run = RunCli({"--lang", "en", "qr", "show", "--key", key.string(), "--email",
                             "alice@example.jp", "--name", "Taro", "--bmp", bitmap.string()},
                            scratch);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;

  // The mail is percent-encoded, with '@' as %40 and '.' as %2E, and the name is given as its
  // base64 text.
  const std::string url = ExpectedUrl(modulus, "alice%40example%2Ejp", "VGFybw==", key);
  const std::string content = ExpectedContent(url);
  // The URL must come after the picture's empty line and before the bitmap line, so the order of
  // the output is checked along with the text.
  EXPECT_TRUE(Contains(run.out, "\n\n" + url + "\nBitmap: " + bitmap.string() + "\n")) << run.out;
  // RunCli's output is not a terminal, so no escape byte may appear in it.
  EXPECT_FALSE(Contains(run.out, "\x1b")) << "no colours when the output is no terminal";

  const std::optional<std::string> fromBitmap = ZbarDecodeFile(bitmap);
  ASSERT_TRUE(fromBitmap) << "zbar found no symbol in the bitmap";
  EXPECT_EQ(*fromBitmap, content);

  // The terminal picture: the symbol with its light border of 4 modules, the same size as the
  // bitmap (which has 2 x 2 pixels per module).
  const Matrix picture = PictureFromHalfBlocks(run.out, false);
  // The picture needs at least 21 modules, the smallest symbol size, plus the light border of 4 on
  // each side.
  ASSERT_GE(picture.size(), 21u + 8u);
  const std::vector<uint8_t> bmp = ReadAll(bitmap);
  // This size check keeps the read of the width field at offset 18 inside the data.
  ASSERT_GE(bmp.size(), 26u);
  // The bitmap's width field must be twice the side of the terminal picture.
  EXPECT_EQ(LoadI32(&bmp[18]), static_cast<int32_t>(2 * picture.size()));
  for (size_t i = 0; i < picture.size(); ++i) {
    // For every i, b covers the four outermost rows and columns on each side, and every module
    // there must be light.
    for (size_t b = 0; b < 4; ++b) {
      EXPECT_FALSE(picture[b][i] || picture[i][b] || picture[picture.size() - 1 - b][i] ||
                   picture[i][picture.size() - 1 - b])
          << "border at " << i << "/" << b;
    }
  }
  // The terminal picture is turned into an image so that zbar reads exactly what was drawn.
  WritePgm(picture, 3, scratch / "terminal.pgm");
  const std::optional<std::string> fromTerminal = ZbarDecodeFile(scratch / "terminal.pgm");
  ASSERT_TRUE(fromTerminal) << "zbar found no symbol in the terminal picture";
  EXPECT_EQ(*fromTerminal, content);

  // Inverted, the characters paint the light modules: the same picture.
  const CliRun inverted = RunCli({"qr", "show", "--key", key.string(), "--email",
                                  "alice@example.jp", "--name", "Taro", "--invert"},
                                 scratch);
  ASSERT_EQ(inverted.exitCode, 0) << inverted.err;
  // With invert the characters paint the light modules. Reading them back with invert true must
  // therefore give the plain run's picture.
  EXPECT_EQ(PictureFromHalfBlocks(inverted.out, true), picture);
  EXPECT_TRUE(Contains(inverted.out, "\n\n" + url + "\n")) << inverted.out;
}

// On a terminal every line of the symbol is drawn black on bright white, whatever the
// terminal's own colours; NO_COLOR and --invert leave the colours out.
TEST_F(CliQrShow, TerminalGetsBlackOnWhite) {
  TempDir scratch;
  TempDir keys;
  const fs::path key = keys / "alice.vpub";
  WritePublicKey(key, TestModulus(21));
  const std::vector<std::string> show{"qr", "show", "--key", key.string(), "--email", "a@b"};
  // This run goes through RunCli, whose output is not a terminal, and gives the reference picture
  // without colours.
  const CliRun plain = RunCli(show, scratch);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const Matrix picture = PictureFromHalfBlocks(plain.out, false);
  ASSERT_FALSE(picture.empty());

  // A nullptr leaves NO_COLOR unset, so colours are expected here.
  const std::string coloured = RunCliOnTerminal(show, nullptr);
  const std::string on = "\x1b[30;107m";
  const std::string off = "\x1b[0m";
  std::istringstream lines(coloured);
  std::string line;
  std::string stripped;
  size_t symbolLines = 0;
  while (std::getline(lines, line) && !line.empty()) {
    // Each symbol line must start with the black-on-bright-white code and end with the reset, with
    // only the half blocks in between.
    ASSERT_EQ(line.compare(0, on.size(), on), 0) << line;
    ASSERT_GE(line.size(), on.size() + off.size());
    ASSERT_EQ(line.compare(line.size() - off.size(), off.size(), off), 0) << line;
    stripped += line.substr(on.size(), line.size() - on.size() - off.size()) + "\n";
    ++symbolLines;
  }
  // Each line holds two pixel rows, rounded up, so 29 rows need 15 lines.
  EXPECT_EQ(symbolLines, (picture.size() + 1) / 2);
  // With the codes removed, the terminal picture must equal the plain one.
  EXPECT_EQ(PictureFromHalfBlocks(stripped, false), picture);

  // NO_COLOR=1 alone and --invert alone each keep the codes out on a terminal. The inverted run is
  // read back with invert, so it must give the same picture.
  for (const auto& [noColour, invert] :
       {std::pair<const char*, bool>{"1", false}, {nullptr, true}}) {
    std::vector<std::string> args = show;
    if (invert) args.push_back("--invert");
    const std::string text = RunCliOnTerminal(args, noColour);
    EXPECT_FALSE(Contains(text, "\x1b")) << text;
    EXPECT_EQ(PictureFromHalfBlocks(text, invert), picture);
  }
}

// Without --key and --email: the public key the settings select and the owner's data of its key
// list folder.
TEST_F(CliQrShow, SelectedKeyAndOwnerDataByDefault) {
  TempDir scratch;
  TempDir home;
  const Modulus modulus = TestModulus(5);
  // The key list folder sits in the key folder and is named after the key file's stem.
  fs::create_directories(home / "pairs" / "KeyList_hana");
  const fs::path key = home / "pairs" / "hana.vpub";
  WritePublicKey(key, modulus);
  // Values.dat is written in INI form with CR LF lines. KeyPairRoot names the folder under home
  // and PublicKeyName the key file in it.
  WriteText(home / "Values.dat", "[ZQF]\r\nKeyPairRoot=pairs\r\nPublicKeyName=hana.vpub\r\n");
  // The owner's data is stored in code page 932, with the name on the first line and the mail on
  // the second. The URL's nm and ma come from it.
  WriteText(home / "pairs" / "KeyList_hana" / "personalinfo.dat",
            Utf8ToCp932("太郎\r\ntaro@example.jp\r\n"));

  // --home points the program at this settings folder, and no --key or --email is given.
  const CliRun run = RunCli({"--home", home.path().string(), "qr", "show"}, scratch);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string url = ExpectedUrl(modulus, "taro%40example%2Ejp", "kb6YWQ==", key);
  EXPECT_TRUE(Contains(run.out, "\n\n" + url + "\n")) << run.out;
  // The terminal picture must decode to the sentence followed by this URL.
  WritePgm(PictureFromHalfBlocks(run.out, false), 3, scratch / "terminal.pgm");
  EXPECT_EQ(ZbarDecodeFile(scratch / "terminal.pgm"),
            std::optional<std::string>(ExpectedContent(url)));

  // The service named on the command line gives the page's base.
  const CliRun elsewhere = RunCli(
      {"--home", home.path().string(), "--service-url", "https://keys.example/zqf", "qr", "show"},
      scratch);
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_TRUE(Contains(elsewhere.out,
                       "\n\nhttps://keys.example/zqf/d/?pk=" + ServiceHex(modulus) + "&ma=taro%40"))
      << elsewhere.out;

  // The options win over the owner's data.
  const CliRun other = RunCli(
      {"--home", home.path().string(), "qr", "show", "--email", "x y@z", "--name", ""}, scratch);
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_TRUE(Contains(other.out, "\n\n" + ExpectedUrl(modulus, "x+y%40z", "", key) + "\n"))
      << other.out;
}

TEST_F(CliQrShow, RefusalsWriteNothing) {
  TempDir scratch;
  TempDir home;
  TempDir keys;
  WritePublicKey(keys / "good.vpub", TestModulus(1));
  WritePublicKey(keys / "exponent3.vpub", TestModulus(1), 3);
  test::WriteAll(keys / "short.vpub", std::vector<uint8_t>(100, 0x41));
  const std::string dir = keys.path().string();
  const std::string homeDir = home.path().string();
  // Each case gives the arguments, the expected exit code and a part of the error text. As the
  // cases show, 2 is for a bad command line and 1 for a failure met while running.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* errorPart;
  } cases[] = {
      {{"qr"}, 2, "Give show or import"},
      {{"qr", "draw"}, 2, "Unknown action (show or import): draw"},
      {{"qr", "show", "extra"}, 2, "Unexpected argument: extra"},
      {{"qr", "show", "--colour"}, 2, "Unknown option: --colour"},
      {{"qr", "show", "--key"}, 2, "--key needs a value"},
      {{"--home", homeDir, "qr", "show", "--email", "a@b"},
       1,
       "No public-key file is set; give it with --key"},
      {{"qr", "show", "--key", dir + "/missing.vpub", "--email", "a@b"},
       1,
       "Cannot open the public-key file"},
      {{"qr", "show", "--key", dir, "--email", "a@b"}, 1, "Cannot open the public-key file"},
      {{"qr", "show", "--key", dir + "/short.vpub", "--email", "a@b"},
       1,
       "is not a 1024-bit public-key file"},
      {{"qr", "show", "--key", dir + "/exponent3.vpub", "--email", "a@b"},
       1,
       "is not a 1024-bit public-key file"},
      {{"qr", "show", "--key", dir + "/good.vpub"}, 2, "give it with --email"},
      {{"--service-url", "http://keys.example/", "qr", "show", "--key", dir + "/good.vpub",
        "--email", "a@b"},
       2,
       "http://keys.example/"},
      {{"qr", "show", "--key", dir + "/good.vpub", "--email", "a@b", "--bmp",
        dir + "/no/such/folder.bmp"},
       1,
       "File open error"},
  };
  // Afterwards the key folder must still hold exactly the three fixture files, so no case left a
  // bitmap or any other file behind.
  for (const auto& c : cases) test::ExpectRefusal(c.args, scratch, c.exitCode, c.errorPart);
  EXPECT_EQ(std::distance(fs::directory_iterator(keys.path()), fs::directory_iterator()), 3);
}

TEST_F(CliQrShow, ExistingBitmapIsReplacedOnlyAfterYes) {
  TempDir scratch;
  TempDir keys;
  const fs::path key = keys / "alice.vpub";
  WritePublicKey(key, TestModulus(7));
  const fs::path bitmap = keys / "old.bmp";
  // This three-byte file stands for an existing bitmap. It must survive every run that does not
  // answer yes.
  WriteText(bitmap, "old");
  const std::vector<std::string> show{"qr",      "show", "--key", key.string(),
                                      "--email", "a@b",  "--bmp", bitmap.string()};
  // This puts global options such as --lang, --no or --yes in front of the qr show arguments.
  auto with = [&](std::vector<std::string> front) {
    front.insert(front.end(), show.begin(), show.end());
    return front;
  };

  // With neither --yes nor --no, and no terminal for input, the question stays unanswered. The run
  // exits 2 and writes the question to standard error.
  const CliRun unanswered = RunCli(with({"--lang", "en"}), scratch);
  EXPECT_EQ(unanswered.exitCode, 2);
  EXPECT_TRUE(Contains(unanswered.err, "already exists. Overwrite it?")) << unanswered.err;
  const CliRun declined = RunCli(with({"--no"}), scratch);
  // Declining exits 1 and leaves the old bytes untouched.
  EXPECT_EQ(declined.exitCode, 1);
  EXPECT_EQ(ReadAll(bitmap), (std::vector<uint8_t>{'o', 'l', 'd'}));

  const CliRun accepted = RunCli(with({"--yes"}), scratch);
  ASSERT_EQ(accepted.exitCode, 0) << accepted.err;
  // After --yes the old bytes are replaced by a readable bitmap. No name is given, so it carries
  // an empty nm.
  const std::optional<std::string> read = ZbarDecodeFile(bitmap);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, ExpectedContent(ExpectedUrl(TestModulus(7), "a%40b", "", key)));
}

// ----------------------------------------------------------------------------------- qr import

// Checks the 152-byte public-key file of a modulus byte by byte.
void ExpectPublicKeyFile(const fs::path& file, const Modulus& modulus) {
  const std::vector<uint8_t> bytes = ReadAll(file);
  // An ASSERT here returns only from this helper; the calling test carries on.
  ASSERT_EQ(bytes.size(), 152u) << file;
  EXPECT_EQ(LoadU32(&bytes[0]), 148u);
  // Bytes 4 to 7 must be 6 and 2 followed by two zero bytes.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8)),
            (std::vector<uint8_t>{6, 2, 0, 0}));
  EXPECT_EQ(LoadU32(&bytes[8]), 0xA400u);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "RSA1");
  EXPECT_EQ(LoadU32(&bytes[16]), 1024u);
  EXPECT_EQ(LoadU32(&bytes[20]), 65537u);
  // The first modulus byte at offset 24 shows the blob order is kept, not reversed as in the
  // service hex.
  EXPECT_EQ(bytes[24], modulus[0]);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 24, bytes.end())),
            (std::vector<uint8_t>(modulus.begin(), modulus.end())));
}

TEST(CliQrImport, CrLfReadingWritesTheKeyInTheCurrentFolder) {
  TempDir scratch;
  TempDir work;
  const Modulus modulus = TestModulus(200);
  WriteText(work / "reading.txt", QrReading(modulus, "\r\n"));
  // Without --dir the key goes to the current folder. The test moves there and moves back before
  // any ASSERT could leave the folder changed.
  const fs::path before = fs::current_path();
  fs::current_path(work.path());
  const CliRun run = RunCli({"qr", "import", "reading.txt", "--name", "bob"}, scratch);
  fs::current_path(before);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The file name is the --name value with -authQR.vpub appended.
  const fs::path key = work / "bob-authQR.vpub";
  ExpectPublicKeyFile(key, modulus);
  // Without --lang, standard output is a single line: the default language's label and the path.
  EXPECT_EQ(run.out, "公開鍵: " + key.string() + "\n");
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(CliQrImport, StandardInputIntoAFolderReplacesAnOldKey) {
  TempDir scratch;
  TempDir keys;
  const fs::path key = keys / "carol-authQR.vpub";
  // The second pass, with a new modulus, must replace the file written by the first.
  for (const uint8_t seed : {uint8_t{3}, uint8_t{4}}) {
    const Modulus modulus = TestModulus(seed);
    WriteText(scratch / "reading.txt", QrReading(modulus, "\n"));
    // The file "-" makes the program read standard input, which the launch feeds from reading.txt.
    const CliRun run = RunCli(
        {"--lang", "en", "qr", "import", "-", "--name", "carol", "--dir", keys.path().string()},
        scratch, CliLaunch{(scratch / "reading.txt").string(), {}, {}, {}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // --lang en gives the English label.
    EXPECT_EQ(run.out, "Public key: " + key.string() + "\n");
    ExpectPublicKeyFile(key, modulus);
  }
  // One entry after two runs means the old key was replaced and no temporary file was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(keys.path()), fs::directory_iterator()), 1)
      << "no temporary file left";
}

TEST(CliQrImport, MalformedReadingExitsOneWithTheMessage) {
  const std::string header = "---- ZQF-P2P QRCode Public Key ----\n";
  const std::string end = "--End of data--\n";
  const std::string tooShort = "読み取られた公開鍵の長さが短すぎます。\n";
  const std::string pasteHint =
      "iアプリから送信された公開鍵をテキストフィールドにコピー＆ペーストしてください\n";
  // Any digit count other than 256 gives the too-short message, and so do digits that come after
  // the end line. A reading with no header, with nothing after the header, or with no text at all
  // gets the paste hint instead.
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"255 digits", header + std::string(255, 'A') + "\n" + end, tooShort},
      {"257 digits", header + std::string(257, 'A') + "\n" + end, tooShort},
      {"end line before the last line",
       header + std::string(128, 'A') + "\n" + end + std::string(128, 'A') + "\n", tooShort},
      {"no header", std::string(256, 'A') + "\n" + end, pasteHint},
      {"nothing after the header", header + "\r\n\r\n" + end, pasteHint},
      {"empty", "", pasteHint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh folders for each case make the emptiness check cover this case alone.
    TempDir scratch;
    TempDir keys;
    WriteText(scratch / "reading.txt", c.text);
    const CliRun run = RunCli({"qr", "import", (scratch / "reading.txt").string(), "--name", "dave",
                               "--dir", keys.path().string()},
                              scratch);
    // Each malformed reading must exit 1 with exactly its message on standard error, nothing on
    // standard output, and no key file.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(fs::is_empty(keys.path())) << "no key file is written";
  }
}

TEST(CliQrImport, BadCommandLinesAndInputs) {
  TempDir scratch;
  TempDir keys;
  const std::string dir = keys.path().string();
  const std::string reading = (scratch / "reading.txt").string();
  // The reading itself is valid, so each case fails on its arguments or files, not on the digits.
  WriteText(reading, QrReading(TestModulus(9), "\n"));
  const std::string huge = (scratch / "huge.txt").string();
  // This file is one byte over 1 MiB, all line ends, and is refused for its size.
  WriteText(huge, std::string(1024 * 1024 + 1, '\n'));
  // An empty --name counts the same as a missing one. Giving a folder as the file is a read error,
  // and a --dir that does not exist is refused.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* errorPart;
  } cases[] = {
      {{"qr", "import", "--name", "x", "--dir", dir}, 2, "Give the file with the barcode reading"},
      {{"qr", "import", reading, "--dir", dir}, 2, "Give the key file name with --name"},
      {{"qr", "import", reading, "--name", "", "--dir", dir},
       2,
       "Give the key file name with --name"},
      {{"qr", "import", reading, "other", "--name", "x", "--dir", dir},
       2,
       "Unexpected argument: other"},
      {{"qr", "import", dir + "/missing.txt", "--name", "x", "--dir", dir},
       1,
       "Cannot read the file"},
      {{"qr", "import", dir, "--name", "x", "--dir", dir}, 1, "Cannot read the file"},
      {{"qr", "import", huge, "--name", "x", "--dir", dir}, 1, "too large for a barcode reading"},
      {{"qr", "import", reading, "--name", "x", "--dir", dir + "/missing"}, 1, "does not exist"},
  };
  for (const auto& c : cases) test::ExpectRefusal(c.args, scratch, c.exitCode, c.errorPart);
  // No case may write a key.
  EXPECT_TRUE(fs::is_empty(keys.path()));
}

// ------------------------------------------------------------------------------------------ help

TEST(CliQrHelp, NamesEveryOptionInBothLanguages) {
  TempDir scratch;
  // Both catalogue languages must name each option, the key file suffix, the owner's data file and
  // both environment variables.
  for (const char* language : {"en", "ja"}) {
    SCOPED_TRACE(language);
    const CliRun help = RunCli({"--lang", language, "qr", "--help"}, scratch);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part :
         {"qr show", "qr import FILE|-", "--key FILE", "--email ADDR", "--name NAME", "--bmp FILE",
          "--invert", "--dir DIR", "NO_COLOR", "-authQR.vpub", "personalinfo.dat",
          "--service-url URL", "SORVANE_SERVICE_URL"}) {
      EXPECT_TRUE(Contains(help.out, part)) << part << "\n" << help.out;
    }
    EXPECT_TRUE(help.err.empty()) << help.err;
  }
  // The general help must list qr as a command and describe it as being about QR codes.
  const CliRun general = RunCli({"--lang", "en", "--help"}, scratch);
  EXPECT_TRUE(Contains(general.out, "  qr ")) << general.out;
  EXPECT_TRUE(Contains(general.out, "QR codes")) << general.out;
}

}  // namespace
}  // namespace sorvane
