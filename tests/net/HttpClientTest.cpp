// The transport: whole bodies (zero bytes included), status other than 200 as failure, the
// byte form's capacity, and which URLs may be fetched at all.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/HttpClient.h"
#include "net/HttpFailure.h"
#include "tests/net/NetFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

// Fixture over the test service; Blob builds the URL of a reply of n pattern bytes, with optional
// directives such as a status or a hold.
class HttpClientTest : public ServiceFixture {
 protected:
  // E.g. Blob(10, "status=500") is Base("status=500") + "blob/?n=10".
  std::string Blob(size_t n, const std::string& directives = "") const {
    return Base(directives) + "blob/?n=" + std::to_string(n);
  }
  CHttpClient client;
};

TEST_F(HttpClientTest, TextBodyArrivesWholeWithZeroBytesAroundThePieceSize) {
  // 1,024 bytes is exactly one read piece; the neighbours catch an off-by-one at the seam.
  for (size_t n : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{5000}}) {
    // The pattern contains zero bytes, so this size check fails if GetText stops at the first
    // zero.
    const std::string body = client.GetText(Blob(n));
    EXPECT_EQ(body.size(), n);
    EXPECT_EQ(body, tools::CTestService::BlobPattern(n)) << n;
  }
  // The pattern starts with a zero byte, so the comparison above also proves zeros survive.
  ASSERT_EQ(tools::CTestService::BlobPattern(1)[0], '\0');
}

// Only 200 counts as success, so 204 and 302 fail as well, even though they carry a body.
TEST_F(HttpClientTest, StatusOtherThan200IsHttpErrorEvenWithABody) {
  for (const char* status : {"status=404", "status=500", "status=204", "status=302"}) {
    EXPECT_EQ(client.GetText(Blob(100, status)), "httperror") << status;
    std::array<uint8_t, 200> buffer{};
    // received starts non-zero to prove that a failed GetBytes sets it to 0.
    size_t received = 99;
    EXPECT_EQ(client.GetBytes(Blob(100, status), buffer.data(), buffer.size(), &received), 0)
        << status;
    EXPECT_EQ(received, 0u);
  }
}

// Every failure still reads "httperror"; the client's failure record says which failure it was,
// and a success clears it.
TEST_F(HttpClientTest, TheLastFailureSaysWhatHappened) {
  // A 64-byte text cap turns the 65-byte blob below into a TooLong case.
  HttpOptions options;
  options.maxTextBytes = 64;
  client.SetOptions(options);
  // A loopback port nobody listens on: the stand-in's own port once it has stopped.
  tools::CTestService gone;
  std::string error;
  ASSERT_TRUE(gone.Start(0, &error)) << error;
  const std::string goneUrl = gone.BaseUrl() + "?action_api_common_connectcheck=true";
  gone.Stop();

  struct Case {
    std::string url;
    HttpFailure::Kind kind;
    long status;
  };
  const Case cases[] = {
      {Blob(10, "status=500"), HttpFailure::Kind::Status, 500},
      {Blob(10, "status=404"), HttpFailure::Kind::Status, 404},
      {Blob(10, "status=204"), HttpFailure::Kind::Status, 204},
      {Blob(65), HttpFailure::Kind::TooLong, 0},
      {"http://ferrolink.example/", HttpFailure::Kind::Refused, 0},
      {"ftp://127.0.0.1/", HttpFailure::Kind::Refused, 0},
      {goneUrl, HttpFailure::Kind::Transport, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client.GetText(c.url), "httperror") << c.url;
    EXPECT_EQ(client.LastFailure().kind, c.kind) << c.url;
    EXPECT_EQ(client.LastFailure().status, c.status) << c.url;
    // Only a transport failure has libcurl's reason, and it names the port it tried.
    if (c.kind == HttpFailure::Kind::Transport) {
      EXPECT_NE(client.LastFailure().detail.find("port"), std::string::npos)
          << client.LastFailure().detail;
    }
    // A success after each failure must reset the record to None, so no kind carries over from one
    // case to the next.
    EXPECT_EQ(client.GetText(Blob(10)), tools::CTestService::BlobPattern(10));
    EXPECT_EQ(client.LastFailure().kind, HttpFailure::Kind::None) << "after " << c.url;
  }
  std::array<uint8_t, 8> buffer{};
  // GetBytes updates the failure record too: the 503 reply gives kind Status with its code.
  EXPECT_EQ(client.GetBytes(Blob(10, "status=503"), buffer.data(), buffer.size()), 0);
  EXPECT_EQ(client.LastFailure().kind, HttpFailure::Kind::Status);
  EXPECT_EQ(client.LastFailure().status, 503);
  bool tooLong = false;
  // A 10-byte reply into an 8-byte buffer returns 0, sets tooLong and records TooLong.
  EXPECT_EQ(client.GetBytes(Blob(10), buffer.data(), buffer.size(), nullptr, &tooLong), 0);
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(client.LastFailure().kind, HttpFailure::Kind::TooLong);
}

// The user reads a status answer as such, not as a connection that failed.
TEST(HttpFailureTextTest, EachKindHasItsOwnMessage) {
  // Builds a failure record from the three fields that HttpFailureText reads.
  auto failure = [](HttpFailure::Kind kind, long status, const char* detail) {
    HttpFailure f;
    f.kind = kind;
    f.status = status;
    f.detail = detail;
    return f;
  };
  EXPECT_EQ(HttpFailureText(failure(HttpFailure::Kind::Status, 500, ""), "svc.example"),
            TrFormat(TextId::ServiceHttpStatus, "svc.example", 500L));
  EXPECT_EQ(HttpFailureText(failure(HttpFailure::Kind::Transport, 0, "Connection refused"),
                            "svc.example"),
            TrFormat(TextId::ServiceConnectFailedCause, "svc.example", "Connection refused"));
  EXPECT_EQ(HttpFailureText(failure(HttpFailure::Kind::TooLong, 0, ""), "svc.example"),
            TrFormat(TextId::ServiceReplyTooLong, "svc.example"));
  EXPECT_EQ(HttpFailureText(failure(HttpFailure::Kind::Refused, 0, ""), "svc.example"),
            TrFormat(TextId::ServiceUrlRefused, "svc.example"));
  EXPECT_EQ(HttpFailureText(failure(HttpFailure::Kind::Aborted, 0, ""), "svc.example"),
            TrFormat(TextId::ServiceRequestStopped, "svc.example"));
  // Even kind None gives a message: the text for an unexpected reply.
  EXPECT_EQ(HttpFailureText(failure(HttpFailure::Kind::None, 0, ""), "svc.example"),
            TrFormat(TextId::ServiceUnexpectedReply, "svc.example"));
  // The status number itself appears in the message.
  EXPECT_NE(HttpFailureText(failure(HttpFailure::Kind::Status, 500, ""), "h").find("500"),
            std::string::npos);
}

// Abort from another thread ends a request the service holds, and every later request of the
// client fails at once without reaching the service.
TEST_F(HttpClientTest, AbortStopsTheRequestInProgressAndAllLaterOnes) {
  std::string reply;
  // The hold directive keeps the request open for 30 s, far past the 5 s limit below, so only
  // Abort can end it in time.
  std::thread requester([&] { reply = client.GetText(Base("hold=30000") + "blob/?n=4"); });
  while (service.Requests().empty()) std::this_thread::yield();
  const auto aborted = std::chrono::steady_clock::now();
  // Abort is called from this thread only after the service has recorded the request, so it hits a
  // request in progress.
  client.Abort();
  requester.join();
  EXPECT_LT(std::chrono::steady_clock::now() - aborted, std::chrono::seconds(5));
  // An aborted request returns the same error text as any other failure; only LastFailure tells
  // them apart.
  EXPECT_EQ(reply, CHttpClient::kHttpError);
  EXPECT_EQ(client.LastFailure().kind, HttpFailure::Kind::Aborted);

  std::array<uint8_t, 8> buffer{};
  EXPECT_EQ(client.GetBytes(Blob(4), buffer.data(), buffer.size()), 0);
  EXPECT_EQ(client.LastFailure().kind, HttpFailure::Kind::Aborted);
  // The service still holds just the first request, so the later GetBytes never connected.
  EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(HttpClientTest, BytesFillTheBufferExactlyUpToItsCapacity) {
  const std::string expected = tools::CTestService::BlobPattern(1024);
  std::array<uint8_t, 1100> buffer;
  // The 0xAA fill reveals any byte written past the capacity passed.
  buffer.fill(0xAA);
  size_t received = 0;
  bool tooLong = true;
  // A reply exactly as long as the capacity succeeds: capacity 1024, reply 1024, return 1.
  ASSERT_EQ(client.GetBytes(Blob(1024), buffer.data(), 1024, &received, &tooLong), 1);
  EXPECT_EQ(received, 1024u);
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), 1024), 0);
  // Byte 1024 lies past the capacity passed, so it must keep its fill.
  EXPECT_EQ(buffer[1024], 0xAA);
}

TEST_F(HttpClientTest, BytesLongerThanTheCapacityFailWithoutWritingPastIt) {
  // Both a reply just over the 1000-byte capacity and one far over it must fail.
  for (size_t n : {size_t{1024}, size_t{100000}}) {
    std::array<uint8_t, 1100> buffer;
    buffer.fill(0xAA);
    // The start value 7 makes the reset to 0 on failure visible.
    size_t received = 7;
    bool tooLong = false;
    EXPECT_EQ(client.GetBytes(Blob(n), buffer.data(), 1000, &received, &tooLong), 0);
    EXPECT_TRUE(tooLong);
    EXPECT_EQ(received, 0u);
    // Only the bytes past the capacity are checked; those below it are not compared.
    for (size_t i = 1000; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << i;
  }
}

TEST_F(HttpClientTest, OverlongTextIsAFailure) {
  HttpOptions options;
  options.maxTextBytes = 64;
  client.SetOptions(options);
  // The cap includes its limit: 64 bytes pass, and 65 fail.
  EXPECT_EQ(client.GetText(Blob(64)), tools::CTestService::BlobPattern(64));
  EXPECT_EQ(client.GetText(Blob(65)), "httperror");
}

TEST_F(HttpClientTest, SendsTheUserAgent) {
  client.SetUserAgent("SORVANE Razid - build77");
  ASSERT_EQ(client.GetText(Blob(3)).size(), 3u);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].userAgent, "SORVANE Razid - build77");
  // The recorded target holds only the path and query, without scheme or host.
  EXPECT_EQ(requests[0].target, "/blob/?n=3");
}

TEST_F(HttpClientTest, PlainHttpOnlyOnLoopbackAndNoOtherSchemes) {
  struct Case {
    const char* url;
    bool permitted;
  };
  // Plain http is permitted only for loopback hosts and https for any host; "127.0.0.1.example"
  // shows the host must be loopback as a whole, not merely begin like one.
  const Case cases[] = {
      {"https://ferrolink.example/", true}, {"https://127.0.0.1/", true},
      {"http://127.0.0.1:8080/", true},     {"http://127.5.6.7/", true},
      {"http://localhost/", true},          {"http://[::1]:80/", true},
      {"http://192.0.2.1/", false},         {"http://ferrolink.example/", false},
      {"http://127.0.0.1.example/", false}, {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},        {"not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CHttpClient::IsPermittedUrl(c.url), c.permitted) << c.url;
  // A refused URL fails before any connection is tried.
  EXPECT_EQ(client.GetText("http://192.0.2.1/?action_api_common_connectcheck=true"), "httperror");
}

TEST_F(HttpClientTest, HttpsChecksTheServerAndFailsAgainstAPlainService) {
  std::string https = service.BaseUrl();
  // Swaps "http" for "https" on the same plain-HTTP port, so the request cannot succeed.
  https.replace(0, 4, "https");
  EXPECT_EQ(client.GetText(https + "blob/?n=3"), "httperror");
}

TEST_F(HttpClientTest, ConnectionRefusedIsHttpError) {
  const std::string url = service.BaseUrl() + "blob/?n=3";
  // Once stopped, the service's port has no listener, so both forms fail to connect.
  service.Stop();
  EXPECT_EQ(client.GetText(url), "httperror");
  uint8_t buffer[8];
  EXPECT_EQ(client.GetBytes(url, buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace sorvane::test
