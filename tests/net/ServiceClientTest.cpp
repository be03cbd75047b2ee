// The service client against the stand-in service: reply words, result codes, step counters,
// the key files it writes and the ones it refuses to write.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/KeyHexText.h"
#include "net/ServiceClient.h"
#include "tests/net/NetFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {
namespace {

// The one account every test registers in SetUp. The space in the password is why the encoded form
// checked below holds a '+'.
constexpr const char* kMail = "alice@example.jp";
constexpr const char* kPassword = "secret 1";

// Each test gets a fresh fixture holding the service with that one account, a temporary directory
// and a public key file already written there. Registration therefore has a key to send unless a
// test points the client elsewhere.
class ServiceClientTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    tools::TestAccount account;
    account.mail = kMail;
    account.password = kPassword;
    service.AddAccount(account);
    // Written before any test body runs, so RegisterPublicKey finds a readable file at
    // publicKey(). The same argument reappears in ExpectedModulusText(0x10) when the stored
    // account is checked.
    WriteAll(publicKey(), MakePublicKeyFile(0x10));
  }

  // A client for the service, optionally with misbehaviour directives on every request.
  void Prepare(CServiceClient& c, const std::string& directives = "") const {
    // Base(directives) puts directives such as "status=404" or "reply=..." on every request this
    // client makes. The "42" comes back as the build number in the user agent checked below.
    c.Init(Base(directives), "42");
    c.SetMailAndPassword(kMail, kPassword);
    c.SetKeyPath(publicKey());
  }

  std::filesystem::path publicKey() const { return dir / "alice.vpub"; }

  TempDir dir;
  CServiceClient client;
};

// A single ConnectCheck counts one step whether it passes or fails. Any reply but the exact word
// gives result code 1: a trailing CRLF, an error status, a capitalised word or a longer word.
TEST_F(ServiceClientTest, ConnectCheckAcceptsOnlyTheExactWord) {
  Prepare(client);
  EXPECT_TRUE(client.ConnectCheck());
  EXPECT_EQ(client.StepCounter(), 1);
  EXPECT_EQ(client.ResultCode(), 0);

  for (const char* directives : {"crlf", "status=404", "reply=Connect", "reply=connected"}) {
    CServiceClient c;
    Prepare(c, directives);
    EXPECT_FALSE(c.ConnectCheck()) << directives;
    EXPECT_EQ(c.ResultCode(), 1) << directives;
    EXPECT_EQ(c.StepCounter(), 1) << directives;
  }
}

// The encoded mail address has '@' and '.' percent-escaped, and the password's space becomes '+'.
// The login query carries both exactly as the getters return them.
TEST_F(ServiceClientTest, UserAgentAndEncodedCredentialsGoOutAsStored) {
  Prepare(client);
  EXPECT_EQ(client.UserAgent(), "SORVANE Razid - build42");
  EXPECT_EQ(client.EncodedMailAddress(), "alice%40example%2Ejp");
  EXPECT_EQ(client.EncodedPassword(), "secret+1");
  ASSERT_EQ(client.Login(), 0);
  const auto requests = service.Requests();
  // Login alone sends exactly one request, with no connection check before it.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/?c=login&ma=alice%40example%2Ejp&pw=secret+1");
  EXPECT_EQ(requests[0].userAgent, "SORVANE Razid - build42");
}

// Login returns 0 and sets LoggedIn on acceptance, and 2 with LoggedIn 0 on a wrong password. An
// error status, a capitalised reply word or a trailing CRLF gives 255.
TEST_F(ServiceClientTest, LoginOutcomes) {
  Prepare(client);
  // Preset so the last check can show that Login never writes the result code.
  client.SetResultCode(9);
  EXPECT_EQ(client.Login(), 0);
  EXPECT_EQ(client.LoggedIn(), 1);
  EXPECT_EQ(client.StepCounter(), 1);

  client.SetMailAndPassword(kMail, "wrong");
  EXPECT_EQ(client.Login(), 2);
  EXPECT_EQ(client.LoggedIn(), 0);

  for (const char* directives : {"status=404", "reply=Success", "crlf"}) {
    CServiceClient c;
    Prepare(c, directives);
    EXPECT_EQ(c.Login(), 255) << directives;
    EXPECT_EQ(c.LoggedIn(), 0);
  }
  // The result code is the caller's business.
  EXPECT_EQ(client.ResultCode(), 9);
}

// KeyStatus maps each reply word to a code, which it both returns and stores as the result code; a
// 404 gives 1. An unknown word, a different case, a trailing CRLF or an empty reply leave the
// preset 42 in place. Every case counts as step 2.
TEST_F(ServiceClientTest, KeyStatusCodesByReply) {
  struct Case {
    std::string directives;
    int expected;  // -1: left as it was
  };
  const Case cases[] = {
      {"reply=fail", 2},       {"reply=dberr", 3},   {"reply=nonkey", 4},
      {"reply=keyreg", 5},     {"status=404", 1},    {"reply=samekeyreg", 6},
      {"reply=passkeyold", 7}, {"reply=KEYREG", -1}, {"reply=keyreg,crlf", -1},
      {"reply=success", -1},   {"reply=", -1},
  };
  for (const Case& c : cases) {
    CServiceClient status;
    Prepare(status, c.directives);
    // The sentinel 42 tells "left as it was" apart from any mapped code.
    status.SetResultCode(42);
    EXPECT_EQ(status.KeyStatus(), c.expected < 0 ? 42 : c.expected) << c.directives;
    EXPECT_EQ(status.ResultCode(), c.expected < 0 ? 42 : c.expected) << c.directives;
    EXPECT_EQ(status.StepCounter(), 2) << c.directives;
  }
}

// The same 404 is code 1 from KeyStatus. RegisterPublicKey instead returns the word "httperror"
// and sets result code 3.
TEST_F(ServiceClientTest, HttpErrorIsOneForKeyStatusButThreeForRegistration) {
  CServiceClient status, registration;
  Prepare(status, "status=404");
  Prepare(registration, "status=404");
  EXPECT_EQ(status.KeyStatus(), 1);
  EXPECT_EQ(registration.RegisterPublicKey(), "httperror");
  EXPECT_EQ(registration.ResultCode(), 3);
}

// A successful registration returns "success", sets code 0, counts step 2 and stores the modulus
// text on the account. A later KeyStatus for that same key then gives 6, while a rejected password
// yields "fail" with result code 255.
TEST_F(ServiceClientTest, RegistrationSendsTheModulusAndSetsTheCode) {
  Prepare(client);
  EXPECT_EQ(client.RegisterPublicKey(), "success");
  EXPECT_EQ(client.ResultCode(), 0);
  EXPECT_EQ(client.StepCounter(), 2);
  tools::TestAccount stored;
  ASSERT_TRUE(service.FindAccount(kMail, &stored));
  EXPECT_EQ(stored.publicKeyHex, ExpectedModulusText(0x10));

  // The service now knows this very key.
  CServiceClient status;
  Prepare(status);
  EXPECT_EQ(status.KeyStatus(), 6);

  CServiceClient wrong;
  Prepare(wrong);
  wrong.SetMailAndPassword(kMail, "nope");
  EXPECT_EQ(wrong.RegisterPublicKey(), "fail");
  EXPECT_EQ(wrong.ResultCode(), 255);
}

// A missing file and a 151-byte file both stop registration before any request is sent. It returns
// "fail", the step counter stays 0 and the preset code 17 is untouched.
TEST_F(ServiceClientTest, RegistrationWithoutAKeyFileMakesNoRequest) {
  for (const char* name : {"missing.vpub", "short.vpub"}) {
    // 151 bytes is one short of the 152-byte public key file checked in the fetch test.
    if (std::string(name) == "short.vpub") WriteAll(dir / name, std::vector<uint8_t>(151, 1));
    CServiceClient c;
    Prepare(c);
    c.SetKeyPath(dir / name);
    c.SetResultCode(17);
    EXPECT_EQ(c.RegisterPublicKey(), "fail") << name;
    EXPECT_EQ(c.StepCounter(), 0) << name;
    EXPECT_EQ(c.ResultCode(), 17) << name;
  }
  EXPECT_TRUE(service.Requests().empty());
}

// FetchPublicKey returns 1 after writing a 152-byte file built from the 256 hex digits stored for
// the address. The client's step counter and result code stay at zero.
TEST_F(ServiceClientTest, FetchedPublicKeyIsAWellFormedKeyFile) {
  tools::TestAccount bob;
  bob.mail = "bob@example.jp";
  bob.password = "x";
  bob.publicKeyHex = ExpectedModulusText(0x80);
  service.AddAccount(bob);
  Prepare(client);
  const auto out = dir / "bob.vpub";
  ASSERT_EQ(client.FetchPublicKey("bob@example.jp", out), 1);
  // The address goes into this query unescaped, unlike the mail parameter of login.
  EXPECT_EQ(service.Requests().back().target, "/?action_api_key_getkey=true&ma=bob@example.jp");

  const std::vector<uint8_t> file = ReadAll(out);
  ASSERT_EQ(file.size(), 152u);
  const std::vector<uint8_t> head = {0x94, 0,   0,   0,   6,    2,    0, 0, 0x00, 0xA4, 0,    0,
                                     'R',  'S', 'A', '1', 0x00, 0x04, 0, 0, 0x01, 0x00, 0x01, 0};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 24), head);
  EXPECT_EQ(file, MakePublicKeyFile(0x80));
  // Neither counter nor code moves.
  EXPECT_EQ(client.StepCounter(), 0);
  EXPECT_EQ(client.ResultCode(), 0);
}

// Unless the reply is exactly 256 hex digits with status 200, FetchPublicKey returns 0 and leaves
// an existing output file byte for byte. Refused replies are 255 or 257 digits, a non-hex digit, a
// trailing line break, a reply word, or a 404 with a good body.
TEST_F(ServiceClientTest, FetchRefusesAnythingButExactly256HexDigits) {
  const std::string good = ExpectedModulusText(0x80);
  const std::vector<uint8_t> previous = {1, 2, 3};
  struct Case {
    std::string directives;
    const char* what;
  };
  const Case cases[] = {
      {"reply=" + good.substr(0, 255), "255 digits"},
      {"reply=" + good + "0", "257 digits"},
      {"reply=" + good.substr(0, 255) + "g", "a non-hex digit"},
      {"reply=" + good + ",crlf", "a trailing line break"},
      {"reply=nonkey", "a reply word"},
      {"reply=" + good + ",status=404", "status 404"},
  };
  for (const Case& c : cases) {
    // The old file is rewritten for each case, so every check compares against the same three
    // bytes.
    const auto out = dir / "old.vpub";
    WriteAll(out, previous);
    CServiceClient fetch;
    Prepare(fetch, c.directives);
    EXPECT_EQ(fetch.FetchPublicKey("bob@example.jp", out), 0) << c.what;
    EXPECT_EQ(ReadAll(out), previous) << c.what;
  }
  // Without an old file nothing appears either.
  CServiceClient fetch;
  Prepare(fetch, "reply=" + good.substr(0, 255));
  EXPECT_EQ(fetch.FetchPublicKey("bob@example.jp", dir / "new.vpub"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.vpub"));
  // Upper-case digits are hex digits too.
  std::string upper = good;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  CServiceClient fetchUpper;
  Prepare(fetchUpper, "reply=" + upper);
  EXPECT_EQ(fetchUpper.FetchPublicKey("bob@example.jp", dir / "upper.vpub"), 1);
  EXPECT_EQ(ReadAll(dir / "upper.vpub"), MakePublicKeyFile(0x80));
}

// An empty address, or one holding '&', a space or '#', is refused with 0 before any request goes
// out. None of them can add query parameters or cut the query short.
TEST_F(ServiceClientTest, FetchRefusesAnAddressThatWouldChangeTheQuery) {
  Prepare(client);
  for (const char* address : {"", "bob@example.jp&c=login", "bob @example.jp", "bob#x"}) {
    EXPECT_EQ(client.FetchPublicKey(address, dir / "x.vpub"), 0) << address;
  }
  EXPECT_TRUE(service.Requests().empty());
}

// FetchServerKeyPair makes two requests, ends at step 3 and returns 0. The second target is the
// first plus "&srvkeyhash=" and the service's token for the key file. The received bytes are
// written to the output path unchanged.
TEST_F(ServiceClientTest, ServerKeyPairIsWrittenUnchanged) {
  tools::TestAccount account;
  ASSERT_TRUE(service.FindAccount(kMail, &account));
  account.serverKeyFile = MakePrivateKeyFile(0x33, 0x44);
  // Adding the account found above again stores it with the server key file set.
  service.AddAccount(account);
  Prepare(client);
  client.SetOutputKeyPath(dir / "alicePrivate.vpri");
  EXPECT_EQ(client.FetchServerKeyPair(), 0);
  EXPECT_EQ(client.StepCounter(), 3);
  EXPECT_EQ(ReadAll(dir / "alicePrivate.vpri"), account.serverKeyFile);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, requests[0].target + "&srvkeyhash=" +
                                    tools::CTestService::KeyToken(account.serverKeyFile));
}

// Reply words map to 2, 4 and 5, and an error status to 1. A hash that cannot be put back into a
// URL gives 255. Each case still ends at step 3 and writes no file.
TEST_F(ServiceClientTest, ServerKeyPairReplyWords) {
  struct Case {
    std::string directives;
    int expected;
  };
  const Case cases[] = {
      {"reply=fail", 2},
      {"reply=nonkey", 4},
      {"reply=pubkeyreg", 5},
      {"status=404", 1},
      // A key hash that cannot go back into a URL is not sent back.
      {"reply=abc,crlf", 255},
  };
  for (const Case& c : cases) {
    CServiceClient fetch;
    Prepare(fetch, c.directives);
    fetch.SetOutputKeyPath(dir / "out.vpri");
    EXPECT_EQ(fetch.FetchServerKeyPair(), c.expected) << c.directives;
    EXPECT_EQ(fetch.StepCounter(), 3) << c.directives;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vpri")) << c.directives;
  }
  // The service itself: no key generated, then a public key registered.
  Prepare(client);
  client.SetOutputKeyPath(dir / "out.vpri");
  EXPECT_EQ(client.FetchServerKeyPair(), 4);
  client.SetMailAndPassword(kMail, "wrong");
  EXPECT_EQ(client.FetchServerKeyPair(), 2);
}

// A received file one byte longer or shorter, or with byte 4 set to 6, byte 15 changed or byte 0
// changed, is refused with 255. The existing output file keeps its three bytes.
TEST_F(ServiceClientTest, ServerKeyPairOfTheWrongShapeIsRefused) {
  std::vector<uint8_t> tooLong = MakePrivateKeyFile(1, 2);
  tooLong.push_back(0);
  std::vector<uint8_t> tooShort = MakePrivateKeyFile(1, 2);
  tooShort.pop_back();
  std::vector<uint8_t> publicType = MakePrivateKeyFile(1, 2);
  publicType[4] = 6;
  std::vector<uint8_t> wrongMagic = MakePrivateKeyFile(1, 2);
  wrongMagic[15] = '1';
  std::vector<uint8_t> wrongLength = MakePrivateKeyFile(1, 2);
  wrongLength[0] = 0x55;
  for (const auto* bytes : {&tooLong, &tooShort, &publicType, &wrongMagic, &wrongLength}) {
    tools::TestAccount account;
    ASSERT_TRUE(service.FindAccount(kMail, &account));
    account.serverKeyFile = *bytes;
    service.AddAccount(account);
    const auto out = dir / "keep.vpri";
    WriteAll(out, {9, 9, 9});
    CServiceClient fetch;
    Prepare(fetch);
    fetch.SetOutputKeyPath(out);
    EXPECT_EQ(fetch.FetchServerKeyPair(), 255) << bytes->size();
    EXPECT_EQ(ReadAll(out), (std::vector<uint8_t>{9, 9, 9}));
  }
}

// While the service holds the request, Busy is true and ElapsedSeconds follows the fake clock:
// advancing by 11 reads 11. Stopping the service fails the request, which clears Busy, resets
// ElapsedSeconds to 0 and leaves result code 1.
TEST_F(ServiceClientTest, BusyAndElapsedSecondsFollowAHangingRequest) {
  FakeClock clock;
  Prepare(client, "hold=20000");
  EXPECT_EQ(client.ElapsedSeconds(), 0);
  // Starts true, so only the worker's ConnectCheck result can make it false.
  std::atomic<bool> answered{true};
  std::thread worker([&] { answered = client.ConnectCheck(); });
  // Wait (bounded) until the request is in flight at the service.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Both conditions are needed, since Busy can be set before the request reaches the service. The
  // five-second real deadline makes the ASSERT fail rather than spin forever.
  while ((!client.Busy() || service.Requests().empty()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(client.Busy());
  clock.Advance(11);
  EXPECT_EQ(client.ElapsedSeconds(), 11);
  // Ending the service drops the held reply; the request fails like a broken network.
  service.Stop();
  worker.join();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(client.Busy());
  EXPECT_EQ(client.ElapsedSeconds(), 0);
  EXPECT_EQ(client.ResultCode(), 1);
}

// A reply held for 150 ms still arrives, and ConnectCheck succeeds.
TEST_F(ServiceClientTest, ShortHoldStillAnswers) {
  Prepare(client, "hold=150");
  EXPECT_TRUE(client.ConnectCheck());
}

}  // namespace
}  // namespace sorvane::test
