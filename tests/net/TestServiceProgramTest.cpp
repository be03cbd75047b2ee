// The stand-in service as its own program: it prints its base URL, answers, and ends when
// asked to (or by itself after --max-seconds).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "net/HttpClient.h"

namespace sorvane::test {
namespace {

TEST(TestServiceProgramTest, ServesOnLoopbackAndQuitsWhenAsked) {
  const std::string command = std::string("exec '") + SORVANE_TEST_SERVICE_PROGRAM +
                              "' --account a@b.jp:pw --max-seconds 20";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::string base(line);
  while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();
  EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;

  CHttpClient client;
  EXPECT_EQ(client.GetText(base + "?action_api_common_connectcheck=true"), "connect");
  EXPECT_EQ(client.GetText(base + "api/?c=login&ma=a%40b.jp&pw=pw"), "success");
  EXPECT_EQ(client.GetText(base + "_/status=404/?action_api_common_connectcheck=true"),
            "httperror");
  EXPECT_EQ(client.GetText(base + "admin/?op=quit"), "bye");
  EXPECT_EQ(pclose(out), 0);
}

}  // namespace
}  // namespace sorvane::test
