// The stand-in service as its own program: it prints its base URL, answers, and ends when
// asked to (or by itself after --max-seconds).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {
namespace {

TEST(TestServiceProgramTest, ServesOnLoopbackAndQuitsWhenAsked) {
  // The leading exec makes the shell replace itself with the service, so pclose waits for the
  // service and returns its exit status. --max-seconds 20 ends the run if the quit request below
  // never arrives.
  const std::string command = std::string("exec '") + SORVANE_TEST_SERVICE_PROGRAM +
                              "' --account a@b.jp:pw --max-seconds 20";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  // The first line the program prints is its base URL, and fgets blocks until it comes, so no
  // request is sent before the address is known.
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::string base(line);
  while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();
  // rfind from position 0 tests only the prefix: it returns 0 only when the base starts with the
  // loopback address.
  EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;

  CHttpClient client;
  EXPECT_EQ(client.GetText(base + "?action_api_common_connectcheck=true"), "connect");
  EXPECT_EQ(client.GetText(base + "api/?c=login&ma=a%40b.jp&pw=pw"), "success");
  // The "_/status=404/" path prefix asks for an error status, which GetText reports as the text
  // "httperror" instead of a body.
  EXPECT_EQ(client.GetText(base + "_/status=404/?action_api_common_connectcheck=true"),
            "httperror");
  // After answering "bye" the service exits by itself, so the pclose below sees a normal exit with
  // code 0.
  EXPECT_EQ(client.GetText(base + "admin/?op=quit"), "bye");
  EXPECT_EQ(pclose(out), 0);
}

// A server-generated key given on the command line is what the service hands out, byte for
// byte; a file of another size is refused with exit code 2.
TEST(TestServiceProgramTest, ServerKeyFileFromTheCommandLineIsServed) {
  TempDir dir;
  std::vector<uint8_t> key(648);
  // Truncating i * 13 + 5 to a byte varies the contents, for example i = 20 gives 265, which is
  // stored as 9.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 13 + 5);
  WriteAll(dir / "server.vpri", key);
  // 647 bytes is one byte short of the 648-byte key above.
  WriteAll(dir / "short.vpri", std::vector<uint8_t>(647, 1));

  const std::string program = std::string("exec '") + SORVANE_TEST_SERVICE_PROGRAM + "' ";
  const std::string refused =
      program + "--account a@b.jp:pw --server-key a@b.jp=" + (dir / "short.vpri").string() +
      " 2>/dev/null";
  FILE* bad = popen(refused.c_str(), "r");
  ASSERT_NE(bad, nullptr);
  // pclose waits for the refused program to end without reading from it, and returns a wait
  // status, which WIFEXITED and WEXITSTATUS decode.
  const int badStatus = pclose(bad);
  EXPECT_TRUE(WIFEXITED(badStatus) && WEXITSTATUS(badStatus) == 2) << badStatus;

  const std::string command =
      program + "--account a@b.jp:pw --server-key a@b.jp=" + (dir / "server.vpri").string() +
      " --max-seconds 20";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  // A null here means the program closed its output without printing a base URL.
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr) << "the program refused the key file";
  std::string base(line);
  while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();

  CHttpClient client;
  // The first request, without srvkeyhash, yields a 16-character token, which the second request
  // passes back to get the key bytes themselves.
  const std::string token = client.GetText(base + "api/?c=getsrvgenkey&ma=a%40b.jp&pw=pw");
  EXPECT_EQ(token.size(), 16u) << token;
  const std::string served =
      client.GetText(base + "api/?c=getsrvgenkey&ma=a%40b.jp&pw=pw&srvkeyhash=" + token);
  EXPECT_EQ(std::vector<uint8_t>(served.begin(), served.end()), key);
  EXPECT_EQ(client.GetText(base + "admin/?op=quit"), "bye");
  EXPECT_EQ(pclose(out), 0);
}

}  // namespace
}  // namespace sorvane::test
