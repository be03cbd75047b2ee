// The service and mail settings: which base URLs are accepted, and the shown host name.

#include <gtest/gtest.h>

#include "net/MailSettings.h"
#include "net/ServiceSettings.h"

namespace sorvane::test {
namespace {

// SetBaseUrl accepts https, or http to the loopback address, and appends the missing slash. It
// refuses plain http to another host, a query, other schemes and the empty string, and a refusal
// keeps the previous value.
TEST(ServiceSettingsTest, BaseUrlMustBeHttpsOrLoopbackAndGetsItsSlash) {
  ServiceSettings s;
  const std::string defaultUrl = s.baseUrl;
  EXPECT_EQ(defaultUrl.rfind("https://", 0), 0u);
  EXPECT_EQ(defaultUrl.back(), '/');

  EXPECT_TRUE(s.SetBaseUrl("https://keys.example.jp/svc"));
  EXPECT_EQ(s.baseUrl, "https://keys.example.jp/svc/");
  EXPECT_TRUE(s.SetBaseUrl("http://127.0.0.1:8080/"));
  EXPECT_EQ(s.baseUrl, "http://127.0.0.1:8080/");
  for (const char* refused :
       {"http://keys.example.jp/", "https://keys.example.jp/?x=1", "ftp://127.0.0.1/", ""}) {
    EXPECT_FALSE(s.SetBaseUrl(refused)) << refused;
    EXPECT_EQ(s.baseUrl, "http://127.0.0.1:8080/");
  }
}

// DisplayHostName gives the base URL's host until SetHostName supplies a name, which then takes
// precedence.
TEST(ServiceSettingsTest, HostNameFallsBackToTheBaseUrlsHost) {
  ServiceSettings s;
  ASSERT_TRUE(s.SetBaseUrl("https://keys.example.jp/"));
  EXPECT_EQ(s.DisplayHostName(), "keys.example.jp");
  s.SetHostName("フェロリンク");
  EXPECT_EQ(s.DisplayHostName(), "フェロリンク");
}

// Putting back the saved settings keeps this global change out of other tests. MailSettings
// defaults to the xdg-email command, and an explicit draft folder is returned as it was set.
TEST(ServiceSettingsTest, CurrentSettingsAreReplacedWhole) {
  const ServiceSettings saved = CurrentServiceSettings();
  ServiceSettings s;
  ASSERT_TRUE(s.SetBaseUrl("https://other.example/"));
  SetCurrentServiceSettings(s);
  EXPECT_EQ(CurrentServiceSettings().baseUrl, "https://other.example/");
  SetCurrentServiceSettings(saved);

  MailSettings mail;
  EXPECT_EQ(mail.command, std::vector<std::string>{"xdg-email"});
  mail.draftFolder = "/somewhere/drafts";
  EXPECT_EQ(mail.EffectiveDraftFolder(), "/somewhere/drafts");
}

}  // namespace
}  // namespace sorvane::test
