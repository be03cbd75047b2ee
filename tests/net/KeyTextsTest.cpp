// Texts that go into service requests and page URLs: the URL encoder, the key texts read from
// key files, Base64 with its line breaks, and the page URLs.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/KeyHexText.h"
#include "net/ServicePage.h"
#include "net/UrlEncode.h"
#include "net/UrlOpener.h"
#include "tests/net/NetFixture.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {
namespace {

// Each whitespace byte (tab, LF, VT, FF, CR, space) becomes '+'. Only ASCII letters and digits
// pass through. Every other byte, including "-._~*" and bytes from 0x80 up, becomes %XX in
// upper-case hex, one escape per byte.
TEST(UrlEncodeTest, LettersDigitsStayWhiteSpaceIsPlusEverythingElseEscaped) {
  struct Case {
    std::string in, out;
  };
  // The NUL case is built with an explicit length because a "\0" literal would convert to an empty
  // string.
  const Case cases[] = {
      {"", ""},
      {"aZ09", "aZ09"},
      {"a b", "a+b"},
      {"a@b", "a%40b"},
      {"\t\n\v\f\r ", "++++++"},
      {"-._~*", "%2D%2E%5F%7E%2A"},
      {"%+&=", "%25%2B%26%3D"},
      {std::string("\0", 1), "%00"},
      {"\xE3\x81\x82", "%E3%81%82"},  // a UTF-8 character, bytes of 0x80 and above
      {"\x7F\xFF", "%7F%FF"},
  };
  // Streaming c.in names the failing input in the gtest message.
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

// Reference encoder: EVP_EncodeBlock gives the whole text as one unbroken Base64 line with '='
// padding.
std::string OpenSslBase64(const std::string& bytes) {
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // writes after them. For 2 bytes that is 4*((2+2)/3)+1 = 5; for 0 bytes it is a single byte.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  // n counts the characters without the NUL, so the terminator stays out of the result.
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

TEST(Base64Test, AgreesWithOpenSslAndBreaksAfterEvery76Characters) {
  // The sizes sit around the line boundary and cover every remainder mod 3. 56 and 57 bytes both
  // give 76 characters (19 groups), 58 gives 80, and 114 gives exactly two lines of 76.
  for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{56}, size_t{57}, size_t{58},
                   size_t{114}, size_t{200}}) {
    std::string bytes(n, '\0');
    // The product wraps when cast to char, so bytes of 0x80 and above appear in the input.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    const std::string flat = OpenSslBase64(bytes);
    EXPECT_EQ(Base64Encode(bytes), flat) << n;

    std::string expected;
    size_t pos = 0;
    // The expected text puts CRLF after every complete 76-character line, including a final full
    // one. A shorter tail is left unterminated, and an empty flat text stays empty.
    for (; pos + 76 <= flat.size(); pos += 76) expected += flat.substr(pos, 76) + "\r\n";
    expected += flat.substr(pos);
    EXPECT_EQ(Base64EncodeLines76(bytes), expected) << n;
  }
  // 57 bytes make exactly one full line, which is still followed by its line break.
  EXPECT_EQ(Base64EncodeLines76(std::string(57, 'a')).size(), 78u);
  // 56 bytes also encode to 76 characters, with the last group padded by one '=', so they too end
  // in a line break.
  EXPECT_EQ(Base64EncodeLines76(std::string(56, 'a')).substr(76), "\r\n");
  // 54 bytes make 18 groups, 72 characters, short of a line, so no CRLF is added.
  EXPECT_EQ(Base64EncodeLines76(std::string(54, 'a')).size(), 72u);
}

// Both readers return 1 on success and 0 on refusal. The texts are the stored bytes reversed, as
// ExpectedModulusText builds them.
TEST(KeyHexTextTest, ModulusAndPrivateExponentMostSignificantByteFirst) {
  TempDir dir;
  WriteAll(dir / "k.vpub", MakePublicKeyFile(0x01));
  WriteAll(dir / "k.vpri", MakePrivateKeyFile(0x01, 0xF0));

  CKeyHexText pub;
  ASSERT_EQ(pub.ReadPublicKey(dir / "k.vpub"), 1);
  EXPECT_EQ(pub.ModulusText(), ExpectedModulusText(0x01));
  EXPECT_EQ(pub.ModulusText().substr(0, 4), "807f");  // bytes 0x80, 0x7f stored last
  EXPECT_TRUE(pub.PrivateExponentText().empty());

  CKeyHexText pair;
  ASSERT_EQ(pair.ReadKeyPair(dir / "k.vpri"), 1);
  EXPECT_EQ(pair.ModulusText(), ExpectedModulusText(0x01));
  // The exponent seed 0xF0 wraps past 0xFF, so its last stored byte is 0x6F and the text starts
  // with "6f".
  EXPECT_EQ(pair.PrivateExponentText(), ExpectedModulusText(0xF0));
  // A private-key file also yields its modulus as a public key.
  CKeyHexText fromPrivate;
  ASSERT_EQ(fromPrivate.ReadPublicKey(dir / "k.vpri"), 1);
  EXPECT_EQ(fromPrivate.ModulusText(), ExpectedModulusText(0x01));
  // A public-key file has no private exponent.
  CKeyHexText noPair;
  EXPECT_EQ(noPair.ReadKeyPair(dir / "k.vpub"), 0);
}

TEST(KeyHexTextTest, RefusesFilesThatAreNotKeyFiles) {
  TempDir dir;
  std::vector<uint8_t> wrongLength = MakePublicKeyFile(1);
  // Byte 0 is where PutHeader stores the length field, so this alters it.
  wrongLength[0] = 0x95;
  std::vector<uint8_t> wrongType = MakePublicKeyFile(1);
  // Byte 4 is the type byte; 7 is the value MakePrivateKeyFile uses, here put on a file of
  // public-key size.
  wrongType[4] = 7;
  std::vector<uint8_t> truncated = MakePrivateKeyFile(1, 2);
  // 600 bytes still hold the whole exponent (472 + 128) but fall short of the 648 a private-key
  // file has.
  truncated.resize(600);
  // The short file is one byte under the 152 of a public-key file.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"empty", {}},
      {"short", std::vector<uint8_t>(151, 0)},
      {"wrongLength", wrongLength},
      {"wrongType", wrongType},
      {"truncated", truncated}};
  for (const auto& f : files) {
    WriteAll(dir / f.first, f.second);
    CKeyHexText key;
    EXPECT_EQ(key.ReadPublicKey(dir / f.first), 0) << f.first;
    // A refused read leaves the modulus text empty.
    EXPECT_TRUE(key.ModulusText().empty()) << f.first;
  }
  CKeyHexText key;
  // A missing path and a folder are refused as well, on the same object.
  EXPECT_EQ(key.ReadPublicKey(dir / "missing"), 0);
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(key.ReadPublicKey(dir / "folder"), 0);
}

TEST(ServicePageTest, UrlCarriesKeyMailNameTimeAndFixedOptions) {
  const std::string modulus(256, 'a');
  // "山田" in code page 932 is 8E 52 93 63.
  EXPECT_EQ(
      BuildServicePageUrl("https://svc.example/", 0, modulus, "a%40b", "山田", 1700000000),
      "https://svc.example/d/?pk=" + modulus + "&ma=a%40b&nm=jlKTYw==&gt=1700000000&op=1&pt=0");
  // The mail goes in exactly as passed, not encoded by this function. An empty modulus and an
  // empty name give empty values.
  EXPECT_EQ(BuildServicePageUrl("https://svc.example/", 1, "", "a@b", "", 0),
            "https://svc.example/m/?pk=&ma=a@b&nm=&gt=0&op=1&pt=0");
  EXPECT_EQ(BuildServicePageUrl("https://svc.example/", 2, "", "", "", 0).substr(20, 3), "d/?");
  // A long name keeps the Base64 line breaks, unencoded.
  const std::string url =
      BuildServicePageUrl("https://svc.example/", 0, "", "", std::string(60, 'n'), 0);
  // 60 bytes encode to 80 Base64 characters, so a CRLF follows the 76th. The value is cut out
  // between "&nm=" and "&gt=".
  const std::string name =
      url.substr(url.find("&nm=") + 4, url.find("&gt=") - url.find("&nm=") - 4);
  EXPECT_EQ(name, Base64EncodeLines76(std::string(60, 'n')));
  EXPECT_EQ(name.substr(76, 2), "\r\n");
}

TEST(ServicePageTest, FromSettingsEncodesTheMailAndReadsTheKeyFile) {
  TempDir dir;
  WriteAll(dir / "me.vpub", MakePublicKeyFile(0x20));
  // KeyFileCreationTime gives a positive time for an existing file and 0 for a missing one.
  const long time = KeyFileCreationTime(dir / "me.vpub");
  EXPECT_GT(time, 0);
  EXPECT_EQ(KeyFileCreationTime(dir / "missing.vpub"), 0);
  // Unlike BuildServicePageUrl, this runs the mail through UrlEncode, so '@' becomes %40 and '.'
  // becomes %2E. The key text is read from the file.
  EXPECT_EQ(
      BuildServicePageUrlFromSettings("https://svc.example/", 1, dir / "me.vpub", "me@x.jp", "Me"),
      "https://svc.example/m/?pk=" + ExpectedModulusText(0x20) +
          "&ma=me%40x%2Ejp&nm=TWU=&gt=" + std::to_string(time) + "&op=1&pt=0");
}

TEST(ServicePageTest, OpeningGoesThroughTheReplaceableOpener) {
  std::vector<std::string> opened;
  // The lambda records each URL into a local vector by reference and reports success. SetUrlOpener
  // hands back the opener it replaces.
  const UrlOpenFunction previous = SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(OpenServicePage("https://svc.example/d/?pk="));
  // The previous opener is put back straight after the call, so no later code reaches a recorder
  // whose captured vector ends with this test.
  SetUrlOpener(previous);
  EXPECT_EQ(opened, std::vector<std::string>{"https://svc.example/d/?pk="});
}

}  // namespace
}  // namespace sorvane::test
