// The online service's windows driven as a user drives them, against the stand-in service on
// the loopback address: the key status check with each answer of the service, the server key
// wizard, the progress window's watchdog (under the settable clock) and its cancel, and
// services that misbehave.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWizard>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/app/DesktopApp.h"
#include "gui/app/StartupArguments.h"
#include "gui/common/SecretText.h"
#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/FerrolinkLoginDiag.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OwnAccountDiag.h"
#include "gui/dialogs/ProgressDiag.h"
#include "gui/dialogs/VpubRegWithSorvaneNetDlg.h"
#include "gui/jobs/QtUserInterface.h"
#include "gui/windows/HalvernDlg.h"
#include "gui/windows/OnlineServiceFlows.h"
#include "gui/wizards/WizardKeygenOnSrv.h"
#include "net/KeyHexText.h"
#include "net/ServiceJob.h"
#include "net/ServiceSettings.h"
#include "net/UrlOpener.h"
#include "platform/AppFolder.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"
#include "tools/TestService.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/OnlineService.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::FromUtf8;
using gui::Text;

constexpr const char* kAliceMail = "alice@example.org";
constexpr const char* kPassword = "secret 1";

// Shortens the lookup of a translated text in the current UI language, so that expected texts
// follow a language switch made mid-test.
QString T(TextId id) { return Text(id); }

// Reads the public-key file and returns its modulus text, the form the service stores as an
// account's key. A failed read is only an EXPECT, so the caller still gets whatever ModulusText
// holds.
std::string ModulusOf(const fs::path& publicKey) {
  CKeyHexText key;
  EXPECT_EQ(key.ReadPublicKey(publicKey), 1) << publicKey;
  return key.ModulusText();
}

// Every file below folder (none for a folder that is not there).
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overloads keep the walk from throwing: a missing or unreadable folder sets ec,
  // which ends the loop and leaves the list as collected so far.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    files.push_back(it->path());
  }
  return files;
}

// The titles of the progress windows shown while it lives, in order, each once in a row.
class ProgressTitles {
 public:
  // Sampling starts as soon as the object is built, but ticks only fire while a Qt event loop
  // runs, as it does inside each modal exec.
  ProgressTitles() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<gui::CProgressDiag*>(widget) == nullptr || !widget->isVisible()) continue;
        // Only a change from the last recorded title is appended. A window shown and closed
        // between two 20 ms ticks is not recorded, and the same title shown twice in a row is kept
        // once.
        if (seen.isEmpty() || seen.last() != widget->windowTitle()) seen << widget->windowTitle();
      }
    });
    timer_.start(20);
  }
  // Read after the flow returns; tests compare it with the exact sequence of progress titles.
  QStringList seen;

 private:
  QTimer timer_;
};

// A loopback responder that writes raw HTTP replies: what the stand-in service cannot send
// (a redirect, a reply cut off, tens of megabytes).
class CannedService {
 public:
  // The raw reply (status line, headers, body) to a request target; the connection is closed
  // after it.
  using Answer = std::function<std::string(const std::string& target)>;

  // Binds to port 0 so the system picks a free loopback port, then reads it back with getsockname.
  // The listener thread starts only after port_ is known, so BaseUrl is valid at once.
  explicit CannedService(Answer answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The && chain stops at the first failing call. A failure is only an EXPECT, so the thread
    // still starts and port_ may stay 0.
    const bool ok = fd_ >= 0 &&
                    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(fd_, 8) == 0 &&
                    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    EXPECT_TRUE(ok);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  // Setting stop_ before join works because Loop polls with a 50 ms timeout and checks the flag
  // between polls. The listening socket closes only after the thread has stopped using it.
  ~CannedService() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }
  // The thread captures this, so copying or moving the object would leave it running against a
  // stale address.
  CannedService(const CannedService&) = delete;
  CannedService& operator=(const CannedService&) = delete;

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // Writes Content-Length from the body's byte count and asks the client to close, which matches
  // the loop closing the socket after each reply.
  static std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  void Loop() {
    while (!stop_.load()) {
      pollfd p{fd_, POLLIN, 0};
      // The timeout lets the loop see stop_ at least every 50 ms while no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[2048];
      // Reads only the request head, up to the blank line. A body is never read, and a peer that
      // closes early leaves a partial head.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      // The target is the text between the first two spaces of the request line. With no space at
      // all, find returns npos, npos + 1 wraps to 0, and target starts at the beginning.
      const size_t start = request.find(' ') + 1;
      const std::string target = request.substr(start, request.find(' ', start) - start);
      // answer_ runs on this service thread, not the test thread, so anything it writes to must be
      // safe to share or set before a request can arrive.
      const std::string reply = answer_(target);
      size_t sent = 0;
      while (sent < reply.size()) {
        // MSG_NOSIGNAL keeps a client that hangs up mid-reply from raising SIGPIPE in the test
        // process. The loop then stops sending and closes.
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    }
  }

  Answer answer_;
  int fd_ = -1;
  uint16_t port_ = 0;
  // Written by the destructor on the test thread and read by Loop on the service thread, hence
  // atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class ServiceWindowsTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    std::string error;
    ASSERT_TRUE(service.Start(0, &error)) << error;
    saved_ = CurrentServiceSettings();
    UseService(service.BaseUrl());
    previousOpener_ = SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  // The service stops first so requests it is holding are released. The opener and settings go
  // back before the worker wait, which allows up to 20000 for stray workers.
  void TearDown() override {
    service.Stop();
    SetUrlOpener(previousOpener_);
    SetCurrentServiceSettings(saved_);
    // Workers the watchdog left behind end once the service has stopped.
    EXPECT_TRUE(WaitUntil([] { return CServiceJob::RunningWorkers() == 0; }, 20000));
    DesktopTest::TearDown();
  }

  // Asserts the address is accepted. Because ASSERT_TRUE returns from this helper only, a refused
  // address leaves the previous settings in force while the test goes on.
  static void UseService(const std::string& baseUrl) {
    ServiceSettings settings;
    ASSERT_TRUE(settings.SetBaseUrl(baseUrl));
    SetCurrentServiceSettings(settings);
  }

  void AddAlice(const std::string& publicKeyHex = "", const std::string& status = "",
                bool newer = false) {
    tools::TestAccount account;
    account.mail = kAliceMail;
    account.password = kPassword;
    account.publicKeyHex = publicKeyHex;
    account.keyStatusReply = status;
    account.serviceKeyNewer = newer;
    service.AddAccount(account);
  }
  std::string AliceModulus() const { return ModulusOf(alice / "alice.vpub"); }
  // Gives the key the service now holds for Alice. If the account is missing, this is the default
  // of a fresh TestAccount.
  std::string RegisteredKey() const {
    tools::TestAccount account;
    EXPECT_TRUE(service.FindAccount(kAliceMail, &account));
    return account.publicKeyHex;
  }

  // A step for the login prompt: checks its caption and that the password does not show,
  // types password and presses Enter.
  static ModalScript::Step Login(const QString& password) {
    return [password](QWidget* modal) {
      EXPECT_EQ(modal->objectName(), QStringLiteral("ferrolinkLogin"));
      // The prompt is titled with the host of the configured base URL, here the loopback address.
      EXPECT_EQ(modal->windowTitle(), QStringLiteral("127.0.0.1"));
      auto* field = modal->findChild<QLineEdit*>(QStringLiteral("password"));
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      // Key_Return submits the prompt as a user would, rather than calling its accept slot.
      QTest::keyClicks(field, password);
      QTest::keyClick(field, Qt::Key_Return);
    };
  }

  // No parent window; the flow's own windows and messages appear as top-level modals for the
  // script to answer.
  void RunStatusCheck() { gui::RunKeyStatusAndRegistration(nullptr, ui, alice.path()); }

  tools::CTestService service;
  gui::CQtUserInterface ui;
  std::vector<std::string> opened;

 private:
  ServiceSettings saved_;
  UrlOpenFunction previousOpener_;
};

// The key status check: what the service answers decides what the user sees and whether the
// key ends up registered.
TEST_F(ServiceWindowsTest, KeyStatusCheckActsOnEveryAnswerOfTheService) {
  // 256 'a' characters stand for a key that differs from Alice's own modulus, so the flow sees a
  // mismatch.
  const std::string other(256, 'a');
  struct Case {
    const char* name;
    std::string registered;  // the key the account holds before
    const char* status;      // a fixed key-status reply, if any
    bool newer;
    std::vector<const char*> answers;  // message box buttons after the login
    std::vector<TextId> texts;
    bool registersAlice;
  };
  // Read once before the cases; it is both the key expected after a registration and the
  // already-registered key of the second case.
  const std::string mine = AliceModulus();
  const std::vector<Case> cases = {
      {"no key yet: straight to registration",
       "",
       "",
       false,
       {"ButtonOk"},
       {TextId::ServiceUploadDone},
       true},
      {"already registered",
       mine,
       "",
       false,
       {"ButtonOk"},
       {TextId::ServiceKeyAlreadyRegistered},
       false},
      {"newer key on the service, set up again",
       other,
       "",
       true,
       {"ButtonYes", "ButtonOk"},
       {TextId::ServiceKeyUpdatedAsk, TextId::ServiceUploadDone},
       true},
      {"newer key on the service, declined",
       other,
       "",
       true,
       {"ButtonNo"},
       {TextId::ServiceKeyUpdatedAsk},
       false},
      {"local key current, register",
       other,
       "",
       false,
       {"ButtonYes", "ButtonOk"},
       {TextId::ServiceKeyIsCurrentAsk, TextId::ServiceUploadDone},
       true},
      {"local key current, declined",
       other,
       "",
       false,
       {"ButtonNo"},
       {TextId::ServiceKeyIsCurrentAsk},
       false},
      {"database failure",
       other,
       "dberr",
       false,
       {"ButtonOk"},
       {TextId::ServiceServerFault},
       false},
  };
  // Each case re-adds Alice with its own starting state and runs the whole check. For "newer key
  // on the service, set up again": the account holds other with newer set. The user sees
  // ServiceKeyUpdatedAsk, answers ButtonYes, sees ServiceUploadDone and answers ButtonOk, and the
  // service ends up holding mine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddAlice(c.registered, c.status, c.newer);
    ModalScript answers;
    // The login always comes first; the listed buttons then answer the message boxes in the order
    // they appear.
    answers.Then(Login(QString::fromLatin1(kPassword)));
    for (const char* button : c.answers) answers.Press(button);
    RunStatusCheck();
    EXPECT_TRUE(answers.Done());
    QStringList expected;
    for (TextId id : c.texts) expected << T(id);
    EXPECT_EQ(answers.Texts(), expected);
    // A case that registers must leave Alice's modulus on the service. Any other case must leave
    // the starting key untouched, even the empty one.
    EXPECT_EQ(RegisteredKey(), c.registersAlice ? mine : c.registered);
  }
}

TEST_F(ServiceWindowsTest, AWrongPasswordAsksAgainAndTheRightOneRegisters) {
  AddAlice();
  ModalScript answers;
  // The wrong password leads to a message and then a second login prompt in the same run, not to
  // the end of the flow.
  answers.Then(Login(QStringLiteral("wrong pw")))
      .Press("ButtonOk")  // wrong password
      .Then(Login(QString::fromLatin1(kPassword)))
      .Press("ButtonOk");  // uploaded
  RunStatusCheck();
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            (QStringList{T(TextId::ServiceWrongPassword), T(TextId::ServiceUploadDone)}));
  EXPECT_EQ(RegisteredKey(), AliceModulus());
  // The password went to the service only URL-encoded, never in the user agent.
  for (const auto& request : service.Requests()) {
    EXPECT_EQ(request.userAgent.find("secret"), std::string::npos);
  }
}

TEST_F(ServiceWindowsTest, CancellingTheLoginPromptSendsNothing) {
  AddAlice();
  ModalScript answers;
  // Presses the prompt's own cancel button rather than Escape, the path a mouse user takes.
  answers.Then([](QWidget* modal) {
    auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  RunStatusCheck();
  EXPECT_TRUE(answers.Done());
  EXPECT_TRUE(answers.Texts().isEmpty());
  // Not even the connection check goes out: the prompt comes before any request.
  EXPECT_TRUE(service.Requests().empty());
}

// Opening the own public-key file offers the registration with the service, which is this
// flow.
TEST_F(ServiceWindowsTest, OpeningTheOwnPublicKeyFileRunsTheRegistration) {
  AddAlice();
  gui::CHalvernDlg window(alice.path());
  ShowActive(window);
  ModalScript answers;
  // The steps answer the windows in the order the viewer opens them. Three are message boxes and
  // one is the account question, whose haveAccount button leads to the login.
  answers
      .Press("ButtonNo")     // mail the key for authentication?
      .Press("ButtonYes")    // register with the service?
      .Press("haveAccount")  // an account with the key service?
      .Then(Login(QString::fromLatin1(kPassword)))
      .Press("ButtonOk");  // uploaded
  window.OpenPublicKeyDirectly(alice / "alice.vpub");
  EXPECT_TRUE(answers.Done());
  // Three message texts are collected; only the last, the upload notice, is pinned down here.
  ASSERT_EQ(answers.Texts().size(), 3);
  EXPECT_EQ(answers.Texts().last(), T(TextId::ServiceUploadDone));
  EXPECT_EQ(RegisteredKey(), AliceModulus());
}

// Without an account the registration window opens instead, filled in with the key's owner;
// nothing is sent to the service.
TEST_F(ServiceWindowsTest, WithoutAnAccountTheOwnPublicKeyGoesToTheRegistrationWindow) {
  AddAlice();
  gui::CHalvernDlg window(alice.path());
  ShowActive(window);
  QString owner;
  QString mail;
  ModalScript answers;
  answers
      .Press("ButtonNo")       // mail the key for authentication?
      .Press("ButtonYes")      // register with the service?
      .Press("haveNoAccount")  // an account with the key service?
      .Then([&](QWidget* registration) {
        EXPECT_EQ(registration->objectName(), QStringLiteral("vpubRegWithService"));
        // The two fields are read before Escape closes the window, while the widgets still exist.
        owner = registration->findChild<QLineEdit*>(QStringLiteral("ownerName"))->text();
        mail = registration->findChild<QLineEdit*>(QStringLiteral("ownerMail"))->text();
        QTest::keyClick(registration, Qt::Key_Escape);
      });
  window.OpenPublicKeyDirectly(alice / "alice.vpub");
  EXPECT_TRUE(answers.Done());
  // The owner and mail come from the personal data in Alice's key pair.
  EXPECT_EQ(owner, QStringLiteral("Alice Liddell"));
  EXPECT_EQ(mail, QString::fromLatin1(kAliceMail));
  EXPECT_TRUE(service.Requests().empty());
}

// A service that never answers: the progress window shows the mode's title and status, and
// when the request has run more than 10 seconds by the program's clock the watchdog closes it
// with the network message.
TEST_F(ServiceWindowsTest, TheWatchdogClosesAHangingRequestAfterTenSecondsOfTheClock) {
  AddAlice();
  UseService(service.BaseUrl() + "_/hold=30000/");
  FakeClock clock;
  QString title;
  QString status;
  bool advanced = false;
  bool stillOpenAtTen = false;
  std::chrono::steady_clock::time_point atTen;
  QTimer watcher;
  // Polls every 20 ms and drives the settable clock only once the service has logged a request and
  // the progress window is the active modal. After advanced is set, later ticks do nothing.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (advanced || service.Requests().empty()) return;
    auto* window = qobject_cast<gui::CProgressDiag*>(QApplication::activeModalWidget());
    if (window == nullptr) return;
    if (title.isEmpty()) {
      title = window->windowTitle();
      // 10 seconds are not yet more than 10 whole seconds: the window stays through the
      // ticks that follow.
      clock.Advance(10);
      atTen = std::chrono::steady_clock::now();
      return;
    }
    // Waits 1200 ms of real time after the jump to 10, long enough for the watchdog to have looked
    // at the clock several times without closing the window.
    if (std::chrono::steady_clock::now() - atTen < std::chrono::milliseconds(1200)) return;
    stillOpenAtTen = window->isVisible();
    status = window->findChild<QLabel*>(QStringLiteral("serviceStatus"))->text();
    // The step to 11 puts the request at more than 10 seconds, so the watchdog's next look closes
    // the window.
    clock.Advance(1);
    advanced = true;
  });
  watcher.start(20);
  ModalScript answers;
  QString messageTitle;
  // Steps in order: the login, then the network-unavailable message, whose title is saved before
  // ButtonOk is clicked, and last the interruption notice.
  answers.Then(Login(QString::fromLatin1(kPassword)))
      .Then([&](QWidget* modal) {
        messageTitle = modal->windowTitle();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("ButtonOk")),
                          Qt::LeftButton);
      })
      .Press("ButtonOk");
  RunStatusCheck();
  EXPECT_EQ(messageTitle, T(TextId::ServiceNetworkUnavailableTitle));
  EXPECT_TRUE(advanced);
  EXPECT_TRUE(stillOpenAtTen);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(title, T(TextId::ServiceTitleKeyStatus));
  EXPECT_EQ(status, T(TextId::ServiceConnectingFerrolink));
  EXPECT_EQ(answers.Texts(), (QStringList{T(TextId::ServiceNetworkUnavailableDetail),
                                          T(TextId::ServiceInterrupted)}));
  // The abandoned worker ends when the service lets its request go, before the test's clock.
  service.Stop();
  EXPECT_TRUE(WaitUntil([] { return CServiceJob::RunningWorkers() == 0; }, 20000));
}

// キャンセル in the progress window stops the request itself: the worker ends long before the
// service would have answered.
TEST_F(ServiceWindowsTest, CancelInTheProgressWindowStopsTheRequest) {
  AddAlice();
  UseService(service.BaseUrl() + "_/hold=30000/");
  struct Case {
    const char* name;
    Language language;  // switched to while the window is open
    std::function<void(gui::CProgressDiag&)> stop;
  };
  // Two ways to stop the same held request: the cancel button with the UI in Japanese, and Escape
  // with the UI in English.
  const std::vector<Case> cases = {
      {"キャンセル clicked", Language::Japanese,
       [](gui::CProgressDiag& window) {
         QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("serviceCancel")),
                           Qt::LeftButton);
       }},
      {"Esc pressed, in English", Language::English,
       [](gui::CProgressDiag& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
  };
  // Each case counts the requests logged so far, so its watcher reacts only to a request of its
  // own run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t requestsBefore = service.Requests().size();
    bool stopped = false;
    QTimer watcher;
    // The language is switched while the progress window is open. The title, button and status
    // must already show the new language's texts before the window is stopped.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (stopped || service.Requests().size() == requestsBefore) return;
      auto* window = qobject_cast<gui::CProgressDiag*>(QApplication::activeModalWidget());
      if (window == nullptr) return;
      gui::ApplyUiLanguage(c.language);
      EXPECT_EQ(window->windowTitle(), T(TextId::ServiceTitleKeyStatus));
      EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("serviceCancel"))->text(),
                T(TextId::ServiceCancelButton));
      const QString status = window->findChild<QLabel*>(QStringLiteral("serviceStatus"))->text();
      // The status may still read either text, depending on how far the worker has got when the
      // tick comes.
      EXPECT_TRUE(status == T(TextId::ServiceStarting) ||
                  status == T(TextId::ServiceConnectingFerrolink))
          << status.toStdString();
      stopped = true;
      // stopped is set first, so this window is stopped once even if another tick arrives during
      // the click.
      c.stop(*window);
    });
    watcher.start(20);
    ModalScript answers;
    answers.Then(Login(QString::fromLatin1(kPassword))).Press("ButtonOk");
    const auto started = std::chrono::steady_clock::now();
    RunStatusCheck();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(answers.Texts(), QStringList{T(TextId::ServiceInterrupted)});
    // The held request was cut off: the worker ends long before the service would answer,
    // having sent nothing after the connection check.
    EXPECT_TRUE(WaitUntil([] { return CServiceJob::RunningWorkers() == 0; }, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    // Exactly one request per case, the connection check; nothing follows once the request is cut
    // off.
    EXPECT_EQ(service.Requests().size(), requestsBefore + 1);
    // Puts the UI back in Japanese so the next case and later tests start from the same language.
    gui::ApplyUiLanguage(Language::Japanese);
  }
}

// The server key wizard: welcome, login (the account check), storage folder; then the key
// pair the service generated becomes the selected key set.
class ServerKeyWizardTest : public ServiceWindowsTest {
 protected:
  // One step that walks the whole wizard: Next, the login, Next (the account check runs),
  // the folder, Finish. Messages on the way are answered by the following steps.
  static ModalScript::Step Walk(const QString& mail, const QString& password,
                                const fs::path& folder, std::vector<QString>* titles) {
    // Captures by value, so mail, password and folder are copied, but titles is a pointer the
    // caller's vector must outlive.
    return [=](QWidget* modal) {
      auto* wizard = qobject_cast<QWizard*>(modal);
      ASSERT_NE(wizard, nullptr);
      // The property is set on the wizard before it is driven by hand from inside this step.
      wizard->setProperty(ModalScript::kTakenOver, true);
      titles->push_back(wizard->windowTitle());
      auto* next = wizard->findChild<QAbstractButton*>(QStringLiteral("wizardNext"));
      QTest::mouseClick(next, Qt::LeftButton);
      titles->push_back(wizard->windowTitle());
      QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("loginMail")), mail);
      QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("loginPassword")), password);
      QTest::mouseClick(next, Qt::LeftButton);
      // Leaving the login page for any page but the store page means the account check failed. The
      // wizard is rejected, and the message shown on the way is answered by the steps that follow.
      if (wizard->currentId() != gui::CWizardKeygenOnSrv::kStorePage) {
        wizard->reject();
        return;
      }
      titles->push_back(wizard->windowTitle());
      wizard->findChild<QLineEdit*>(QStringLiteral("keyFolder"))->setText(gui::PathText(folder));
      QTest::mouseClick(wizard->findChild<QAbstractButton*>(QStringLiteral("wizardFinish")),
                        Qt::LeftButton);
      // If Finish did not close the wizard, for example over a folder that is refused, rejecting
      // it makes sure the wizard's exec returns.
      if (wizard->isVisible()) wizard->reject();
    };
  }

  // The private-key file of a key pair made by the terminal tool, as the service hands it out.
  std::vector<uint8_t> ServerKeyFile() {
    // The key pair is made in a scratch folder that is removed on return. Only the private-key
    // bytes, read into the vector, survive.
    TempDir maker;
    EXPECT_TRUE(RunCliTool(maker.path(), {"keygen", "srv", "--owner", "S", "--email", "s@x"}));
    return ReadAll(maker / "srvPrivate.vpri");
  }

  // A fresh app folder whose settings receive the key set the wizard selects.
  TempDir app;
};

TEST_F(ServerKeyWizardTest, TheServiceKeyPairBecomesTheSelectedKeySet) {
  tools::TestAccount account;
  account.mail = "alice.liddell@example.org";
  account.password = kPassword;
  account.serverKeyFile = ServerKeyFile();
  // The size of the private-key file the terminal tool writes; the file saved by the wizard must
  // match it byte for byte.
  ASSERT_EQ(account.serverKeyFile.size(), 648u);
  service.AddAccount(account);
  // The folder must exist before the wizard runs.
  const fs::path folder = work / "keys";
  fs::create_directories(folder);

  std::vector<QString> titles;
  ProgressTitles progress;
  ModalScript answers;
  answers
      .Then(Walk(QString::fromStdString(account.mail), QString::fromLatin1(kPassword), folder,
                 &titles))
      .Press("ButtonOk");  // the key pair in use has changed
  EXPECT_EQ(gui::RunServerKeyGeneration(nullptr, ui, app.path()),
            gui::ServerKeyGeneration::KeyPairReady);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            QStringList{FromUtf8(TrFormat(TextId::KeyPairChanged, "alice_liddell.vpub",
                                          "alice_liddellPrivate.vpri"))});
  EXPECT_EQ(titles, (std::vector<QString>{T(TextId::ServiceWizardWelcomeTitle),
                                          T(TextId::ServiceWizardLoginTitle),
                                          T(TextId::ServiceWizardStoreTitle)}));
  // Two progress windows appear in a row, the account check and then the preparation of the key.
  EXPECT_EQ(progress.seen, (QStringList{T(TextId::ServiceTitleAccountCheck),
                                        T(TextId::ServiceTitlePreparingKey)}));
  const fs::path privateKey = folder / "alice_liddellPrivate.vpri";
  const fs::path publicKey = folder / "alice_liddell.vpub";
  EXPECT_EQ(ReadAll(privateKey), account.serverKeyFile);
  ASSERT_TRUE(fs::exists(publicKey));
  // The public key is derived here from the downloaded private key, so its file has a fixed size
  // of 152 bytes.
  EXPECT_EQ(fs::file_size(publicKey), 152u);
  const usecases::SelectedKeyFiles selected = usecases::KeyFilesFromSettings(app.path());
  EXPECT_EQ(selected.publicKey, publicKey);
  EXPECT_EQ(selected.privateKey, privateKey);
  EXPECT_TRUE(
      fs::exists(folder / "KeyList_alice_liddell" / "alice_liddell))alice_liddell-auth.vpub"));
}

TEST_F(ServerKeyWizardTest, TheLoginAndFolderPagesStayUntilTheirInputIsRight) {
  AddAlice();
  const fs::path folder = work / "keys";
  fs::create_directories(folder);
  fs::create_directories(work / "taken");
  // A private-key file already in this folder makes it a taken folder for Alice's key pair.
  std::ofstream(work / "taken" / "alicePrivate.vpri") << "earlier";

  std::vector<QString> titles;
  ModalScript answers;
  answers.Then([&](QWidget* modal) {
    auto* wizard = qobject_cast<QWizard*>(modal);
    ASSERT_NE(wizard, nullptr);
    wizard->setProperty(ModalScript::kTakenOver, true);
    auto* next = wizard->findChild<QAbstractButton*>(QStringLiteral("wizardNext"));
    auto* mail = wizard->findChild<QLineEdit*>(QStringLiteral("loginMail"));
    auto* password = wizard->findChild<QLineEdit*>(QStringLiteral("loginPassword"));
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::keyClicks(mail, QString::fromLatin1(kAliceMail));
    // A five-character password is refused by the wizard itself, without sending a request.
    QTest::keyClicks(password, QStringLiteral("12345"));  // five characters: refused here
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->currentId(), gui::CWizardKeygenOnSrv::kLoginPage);
    EXPECT_TRUE(service.Requests().empty());
    password->clear();
    // Six characters pass the wizard's own check, go to the service, and come back refused.
    QTest::keyClicks(password, QStringLiteral("123456"));  // six: asked, and refused
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->currentId(), gui::CWizardKeygenOnSrv::kLoginPage);
    password->clear();
    QTest::keyClicks(password, QString::fromLatin1(kPassword));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->currentId(), gui::CWizardKeygenOnSrv::kStorePage);
    auto* folderEdit = wizard->findChild<QLineEdit*>(QStringLiteral("keyFolder"));
    auto* finish = wizard->findChild<QAbstractButton*>(QStringLiteral("wizardFinish"));
    // A folder that does not exist is refused with a message, and the wizard stays on the store
    // page.
    folderEdit->setText(gui::PathText(work / "missing"));
    QTest::mouseClick(finish, Qt::LeftButton);
    // alicePrivate.vpri is already in this folder, so Finish is refused again, with the key-exists
    // message naming the host.
    folderEdit->setText(gui::PathText(work / "taken"));
    QTest::mouseClick(finish, Qt::LeftButton);
    EXPECT_EQ(wizard->currentId(), gui::CWizardKeygenOnSrv::kStorePage);
    wizard->reject();
  });
  // One ButtonOk per message shown while the step drives the wizard, four in all.
  answers.Press("ButtonOk").Press("ButtonOk").Press("ButtonOk").Press("ButtonOk");
  EXPECT_EQ(gui::RunServerKeyGeneration(nullptr, ui, app.path()),
            gui::ServerKeyGeneration::Cancelled);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(
      answers.Texts(),
      (QStringList{T(TextId::ServiceWizardLoginInvalid), T(TextId::ServiceWrongMailOrPassword),
                   T(TextId::ServiceWizardFolderMissing),
                   FromUtf8(TrFormat(TextId::ServiceWizardKeyExistsFormat, "127.0.0.1"))}));
  // No key file was written anywhere. The earlier file keeps its 7 bytes, the length of "earlier".
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_EQ(ReadAll(work / "taken" / "alicePrivate.vpri").size(), 7u);
}

// A service with a public key but no generated key pair: a key pair is made here and
// registered; when that registration fails the program must end.
TEST_F(ServerKeyWizardTest, AFailedRegistrationOfTheKeyMadeHereEndsTheProgram) {
  // Replies are chosen by substring of the request target, first match first. Any target matching
  // none of the three, the registration here, gets "fail".
  CannedService canned([](const std::string& target) {
    if (target.find("connectcheck") != std::string::npos) return CannedService::Ok("connect");
    if (target.find("c=login") != std::string::npos) return CannedService::Ok("success");
    if (target.find("getsrvgenkey") != std::string::npos) return CannedService::Ok("pubkeyreg");
    return CannedService::Ok("fail");  // the registration
  });
  UseService(canned.BaseUrl());
  const fs::path folder = work / "keys";
  fs::create_directories(folder);
  std::vector<QString> titles;
  ProgressTitles progress;
  ModalScript answers;
  answers
      .Then(Walk(QString::fromLatin1(kAliceMail), QString::fromLatin1(kPassword), folder,
                 &titles))
      .Press("ButtonYes")  // make a new key and register it?
      .Press("ButtonOk");  // system error
  // A registration that fails after a key pair was made here is reported as EndProgram rather than
  // Failed.
  EXPECT_EQ(gui::RunServerKeyGeneration(nullptr, ui, app.path()),
            gui::ServerKeyGeneration::EndProgram);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), (QStringList{T(TextId::ServiceWizardPublicKeyRegisteredAsk),
                                          T(TextId::ServiceWizardSystemErrorExit)}));
  EXPECT_EQ(progress.seen,
            (QStringList{T(TextId::ServiceTitleAccountCheck), T(TextId::ServiceTitlePreparingKey),
                         T(TextId::ServiceTitleRegisterKey)}));
  // The key pair made here stays in the folder (it is the user's, whatever the service says).
  EXPECT_TRUE(fs::exists(folder / "alicePrivate.vpri"));
}

// The key pair's second request misbehaving: a clear message, no key file half written, and
// the key set already selected stays as it was.
TEST_F(ServerKeyWizardTest, AMisbehavingKeyReplyLeavesNoFileAndKeepsTheSelectedKeys) {
  // Declares 648 bytes but carries 100, so the reply ends short once the responder closes the
  // socket.
  const std::string cutOff =
      "HTTP/1.1 200 OK\r\nContent-Length: 648\r\n\r\n" + std::string(100, '\x07');
  struct Case {
    const char* name;
    std::function<std::string(const std::string& base)> reply;
  };
  const std::vector<Case> cases = {
      {"garbage", [](const std::string&) { return CannedService::Ok("<html>oops</html>"); }},
      {"50 MB", [](const std::string&) { return CannedService::Ok(std::string(50u << 20, 'x')); }},
      {"redirect to plain http",
       [](const std::string& base) {
         return "HTTP/1.1 302 Found\r\nLocation: " + base +
                "key\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
       }},
      {"closed mid-reply", [cutOff](const std::string&) { return cutOff; }},
  };
  // Taken from Alice's folder once, before any case runs; each case must leave it unchanged.
  const usecases::SelectedKeyFiles before = usecases::KeyFilesFromSettings(alice.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string base;
    // base is captured by reference and set just after construction. The port is known only then,
    // and the callback reads base only when a request arrives, which happens after UseService.
    CannedService canned([&](const std::string& target) {
      if (target.find("connectcheck") != std::string::npos) return CannedService::Ok("connect");
      if (target.find("c=login") != std::string::npos) return CannedService::Ok("success");
      // Only the request for the key pair's second part misbehaves; every other target matching no
      // earlier check gets "token-1".
      if (target.find("srvkeyhash") != std::string::npos) return c.reply(base);
      return CannedService::Ok("token-1");
    });
    base = canned.BaseUrl();
    UseService(base);
    // A fresh, empty folder per case, so any file left behind is from that case alone.
    TempDir folder;
    std::vector<QString> titles;
    ModalScript answers;
    answers
        .Then(Walk(QString::fromLatin1(kAliceMail), QString::fromLatin1(kPassword), folder.path(),
                   &titles))
        .Press("ButtonOk");
    EXPECT_EQ(gui::RunServerKeyGeneration(nullptr, ui, alice.path()),
              gui::ServerKeyGeneration::Failed);
    EXPECT_TRUE(answers.Done());
    // All four misbehaviours end in the same system-error message.
    EXPECT_EQ(answers.Texts(), QStringList{T(TextId::ServiceSystemError)});
    EXPECT_TRUE(FilesIn(folder.path()).empty());
    const usecases::SelectedKeyFiles after = usecases::KeyFilesFromSettings(alice.path());
    EXPECT_EQ(after.publicKey, before.publicKey);
    EXPECT_EQ(after.privateKey, before.privateKey);
  }
}

// A connection check answered with garbage is no connection: the flow says so and stops.
TEST_F(ServiceWindowsTest, AGarbageConnectionReplyIsReportedAndNothingIsSent) {
  AddAlice();
  UseService(service.BaseUrl() + "_/reply=%3Chtml%3E/");
  ModalScript answers;
  // Two ButtonOk presses: one for the unexpected-reply message and one for the interruption
  // notice.
  answers.Then(Login(QString::fromLatin1(kPassword))).Press("ButtonOk").Press("ButtonOk");
  RunStatusCheck();
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            (QStringList{FromUtf8(TrFormat(TextId::ServiceUnexpectedReply, "127.0.0.1")),
                         T(TextId::ServiceInterrupted)}));
  EXPECT_TRUE(RegisteredKey().empty());
}

// A key status reply that breaks off, runs to 50 MB or redirects to plain http is a network
// failure: the user is told what happened, and nothing is registered.
TEST_F(ServiceWindowsTest, ABrokenKeyStatusReplyIsReportedAndNothingIsRegistered) {
  const std::string host = "127.0.0.1";
  struct Case {
    const char* name;
    std::function<std::string(const std::string& base)> reply;
    // Compared with startsWith, since some messages carry more text after this part.
    QString message;  // what the message starts with
  };
  const std::vector<Case> cases = {
      {"50 MB", [](const std::string&) { return CannedService::Ok(std::string(50u << 20, 'x')); },
       FromUtf8(TrFormat(TextId::ServiceReplyTooLong, host.c_str()))},
      {"redirect to plain http",
       [](const std::string& base) {
         return "HTTP/1.1 302 Found\r\nLocation: " + base +
                "x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
       },
       FromUtf8(TrFormat(TextId::ServiceHttpStatus, host.c_str(), 302L))},
      {"closed mid-reply",
       [](const std::string&) {
         // Promises 100 bytes but sends only the 3 of "key" before the socket closes.
         return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nkey");
       },
       // libcurl's reason follows in the brackets
       FromUtf8(TrFormat(TextId::ServiceConnectFailedCause, host.c_str(), "")).chopped(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string base;
    // Set on the service thread and read on the test thread, hence atomic. Any target other than
    // the two checked above counts as a registration request.
    std::atomic<bool> registrationAsked{false};
    CannedService canned([&](const std::string& target) {
      if (target.find("connectcheck") != std::string::npos) return CannedService::Ok("connect");
      if (target.find("getkeystatus") != std::string::npos) return c.reply(base);
      registrationAsked = true;
      return CannedService::Ok("success");
    });
    base = canned.BaseUrl();
    UseService(base);
    ModalScript answers;
    answers.Then(Login(QString::fromLatin1(kPassword))).Press("ButtonOk");
    RunStatusCheck();
    EXPECT_TRUE(answers.Done());
    // A single message: the failure is told once and no interruption notice follows.
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith(c.message)) << answers.Texts()[0].toStdString();
    EXPECT_FALSE(registrationAsked.load());
  }
}

// The windows' texts in both languages, switched while they are open.
TEST_F(ServiceWindowsTest, EveryWindowReTextsAtOnceOnALanguageSwitch) {
  // All five windows are built without being shown, so each switch must retext them while they
  // exist rather than on first showing.
  usecases::COnlineService online(ui, CurrentServiceSettings());
  gui::CFerrolinkLoginDiag login;
  gui::COwnAccountDiag account("https://info.example/");
  gui::CVpubRegWithSorvaneNetDlg registration(ui, CurrentServiceSettings(), "Alice", kAliceMail,
                                              std::string(256, '0'), 0);
  gui::CWizardKeygenOnSrv wizard(online, ui);
  gui::CProgressDiag progress;
  struct Check {
    QWidget* root;
    const char* child;  // empty: the window title
    TextId text;
  };
  const std::vector<Check> checks = {
      {&login, "loginPrompt", TextId::ServiceLoginPrompt},
      {&account, "", TextId::ServiceOwnAccountTitle},
      {&account, "accountQuestion", TextId::ServiceOwnAccountQuestion},
      {&registration, "", TextId::ServiceRegWindowTitle},
      {&registration, "regPrompt", TextId::ServiceRegWindowPrompt},
      {&wizard, "", TextId::ServiceWizardWelcomeTitle},
      {&wizard, "welcomeText", TextId::ServiceWizardWelcomeText},
      {&wizard, "loginText", TextId::ServiceWizardLoginText},
      {&wizard, "storeText", TextId::ServiceWizardStoreText},
      {&progress, "serviceCancel", TextId::ServiceCancelButton},
  };
  // English first, then Japanese, so the test ends in the language the other tests expect.
  for (Language language : {Language::English, Language::Japanese}) {
    gui::ApplyUiLanguage(language);
    for (const Check& check : checks) {
      SCOPED_TRACE(std::string(check.root->objectName().toStdString()) + " " + check.child);
      // An empty child name in the table selects the window title instead of a child widget.
      if (check.child[0] == '\0') {
        EXPECT_EQ(check.root->windowTitle(), T(check.text));
        continue;
      }
      QWidget* child = check.root->findChild<QWidget*>(QString::fromLatin1(check.child));
      ASSERT_NE(child, nullptr);
      QString shown;
      if (auto* label = qobject_cast<QLabel*>(child)) shown = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(child)) shown = button->text();
      EXPECT_EQ(shown, T(check.text));
    }
    // The account question's button must carry its mnemonic in each language, with Y as the key
    // given here.
    EXPECT_EQ(account.findChild<QPushButton*>(QStringLiteral("haveAccount"))->text(),
              gui::WithMnemonic(T(TextId::ServiceHaveAccount), QLatin1Char('Y')));
  }
}

// Every control of the windows is named (a text, an accessible name or a label's buddy).
TEST_F(ServiceWindowsTest, EveryControlIsNamed) {
  usecases::COnlineService online(ui, CurrentServiceSettings());
  gui::CFerrolinkLoginDiag login;
  gui::COwnAccountDiag account("https://info.example/");
  gui::CVpubRegWithSorvaneNetDlg registration(ui, CurrentServiceSettings(), "", "",
                                              std::string(256, '0'), 0);
  gui::CWizardKeygenOnSrv wizard(online, ui);
  gui::CProgressDiag progress;
  // The windows are checked as built, without being shown.
  for (QWidget* root : std::vector<QWidget*>{&login, &account, &registration, &wizard, &progress}) {
    QSet<const QWidget*> labelled;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
      // Collects every widget that some label names as its buddy; such a widget counts as named by
      // the label.
      if (label->buddy() != nullptr) labelled.insert(label->buddy());
    }
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(widget) ||
                           qobject_cast<QLineEdit*>(widget) || qobject_cast<QProgressBar*>(widget);
      // Widgets whose object names start with qt_ are skipped.
      if (!control || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
      const auto* button = qobject_cast<QAbstractButton*>(widget);
      const bool named = !widget->accessibleName().isEmpty() || labelled.contains(widget) ||
                         (button != nullptr && !button->text().isEmpty());
      EXPECT_TRUE(named) << root->objectName().toStdString() << ": "
                         << widget->objectName().toStdString();
    }
  }
}

TEST_F(ServiceWindowsTest, TheRegistrationWindowRefusesEmptyFieldsThenOpensThePage) {
  // The name starts empty and the mail filled in; the last argument shows up in the opened URL as
  // gt=1234.
  gui::CVpubRegWithSorvaneNetDlg window(ui, CurrentServiceSettings(), "", kAliceMail,
                                        std::string(256, 'c'), 1234);
  window.show();
  ModalScript answers;
  answers.Press("ButtonOk").Press("ButtonOk");
  auto* ok = window.findChild<QPushButton*>(QStringLiteral("okButton"));
  // The first OK, with no name, is refused with the name-missing message and the window stays
  // open.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  window.findChild<QLineEdit*>(QStringLiteral("ownerName"))->setText(QStringLiteral("Alice"));
  window.findChild<QLineEdit*>(QStringLiteral("ownerMail"))->clear();
  // With a name but the mail cleared, OK is refused with the mail-missing message, and still no
  // page is opened.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(opened.empty());
  window.findChild<QLineEdit*>(QStringLiteral("ownerMail"))
      ->setText(QString::fromLatin1(kAliceMail));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(answers.Texts(),
            (QStringList{T(TextId::ServiceRegNameMissing), T(TextId::ServiceRegMailMissing)}));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(
      opened[0].rfind(
          service.BaseUrl() + "d/?pk=" + std::string(256, 'c') + "&ma=alice@example.org&nm=", 0),
      0u)
      << opened[0];
  EXPECT_NE(opened[0].find("&gt=1234&op=1&pt=0"), std::string::npos) << opened[0];
}

// The registration window for the own key comes filled in from the key pair's personal data.
TEST_F(ServiceWindowsTest, TheOwnKeysRegistrationWindowIsFilledInFromThePersonalData) {
  // The step checks the prefilled fields, then presses Return in the mail field to submit the
  // window.
  ModalScript answers;
  answers.Then([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), T(TextId::ServiceRegWindowTitle));
    EXPECT_EQ(modal->findChild<QLineEdit*>(QStringLiteral("ownerName"))->text(),
              QStringLiteral("Alice Liddell"));
    EXPECT_EQ(modal->findChild<QLineEdit*>(QStringLiteral("ownerMail"))->text(),
              QString::fromLatin1(kAliceMail));
    QTest::keyClick(modal->findChild<QLineEdit*>(QStringLiteral("ownerMail")), Qt::Key_Return);
  });
  gui::RunPublicKeyRegistrationWindow(nullptr, ui, alice.path());
  EXPECT_TRUE(answers.Done());
  ASSERT_EQ(opened.size(), 1u);
  // The key in the URL is Alice's own modulus as read from her public-key file.
  EXPECT_EQ(opened[0].rfind(
                service.BaseUrl() + "d/?pk=" + AliceModulus() + "&ma=alice@example.org&nm=", 0),
            0u)
      << opened[0];
}

TEST_F(ServiceWindowsTest, TheAccountQuestionAnswersOneOrZeroAndShowsTheInfoPage) {
  for (const auto& [button, result] : std::vector<std::pair<QString, int>>{
           {QStringLiteral("haveAccount"), 1}, {QStringLiteral("haveNoAccount"), 0}}) {
    gui::COwnAccountDiag question("https://info.example/about/");
    // The zero-delay shot runs once exec has started the window's event loop. The info page opens
    // while the window stays up, then the answer button ends exec.
    QTimer::singleShot(0, &question, [&] {
      QTest::mouseClick(question.findChild<QPushButton*>(QStringLiteral("showInfoPage")),
                        Qt::LeftButton);
      EXPECT_TRUE(question.isVisible());
      QTest::mouseClick(question.findChild<QPushButton*>(button), Qt::LeftButton);
    });
    // exec returns 1 for haveAccount and 0 for haveNoAccount.
    EXPECT_EQ(question.exec(), result);
  }
  // Each of the two runs opened the info page once, with the URL given to the window.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://info.example/about/",
                                              "https://info.example/about/"}));
}

TEST(ServiceSecretText, TakingAPasswordEmptiesTheFieldAndKeepsTheBytes) {
  QLineEdit field;
  field.setText(QStringLiteral("pässwörd"));
  // The field's text is moved into the buffer as UTF-8 bytes, and the field is left empty.
  const SecureBuffer secret = gui::TakeSecretText(field);
  EXPECT_TRUE(field.text().isEmpty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(secret.data()), secret.size()), "pässwörd");
  QString copy = QStringLiteral("abc");
  // detach gives copy its own buffer, so the wipe acts on data no other string shares.
  copy.detach();
  gui::WipeQString(copy);
  EXPECT_TRUE(copy.isEmpty());
}

// A service address the program may not use ends the start with a message; the one in force
// stays.
TEST_F(ServiceWindowsTest, TheDesktopProgramRefusesAPlainHttpServiceElsewhere) {
  // Points the program's home at Alice's folder for this start only; it is unset right after
  // Start.
  setenv("SORVANE_HOME", alice.path().c_str(), 1);
  const std::string before = CurrentServiceSettings().baseUrl;
  gui::CDesktopApp app;
  ModalScript answers;
  answers.Press("ButtonOk");
  // An http address on a host other than the loopback address is refused; Start returns 1 after
  // the message is answered.
  EXPECT_EQ(app.Start({"--service-url", "http://svc.example/"}), 1);
  unsetenv("SORVANE_HOME");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            QStringList{FromUtf8(TrFormat(TextId::ServiceBadServiceUrl, "http://svc.example/"))});
  // The refused address never replaces the settings in force.
  EXPECT_EQ(CurrentServiceSettings().baseUrl, before);
}

TEST(ServiceUrlOption, ALeadingServiceUrlIsTakenOutBeforeTheRestIsRead) {
  struct Case {
    std::vector<std::string> arguments;
    std::string url;
    gui::CStartupArguments::Kind kind;
    size_t paths;
  };
  // Only a leading --service-url is taken out, in either the two-word or the = form. In the last
  // case it comes after a path, so nothing is taken: all three words stay as paths and the kind is
  // None.
  const std::vector<Case> cases = {
      {{"--service-url", "http://127.0.0.1:8/"},
       "http://127.0.0.1:8/",
       gui::CStartupArguments::Kind::None,
       0},
      {{"--service-url=https://svc.example/", "-E", "a"},
       "https://svc.example/",
       gui::CStartupArguments::Kind::Switch,
       1},
      {{"--service-url", "https://svc.example/", "file.vpub"},
       "https://svc.example/",
       gui::CStartupArguments::Kind::DirectPath,
       1},
      {{"file.vpub", "--service-url", "x"}, "", gui::CStartupArguments::Kind::None, 3},
  };
  for (const Case& c : cases) {
    // Case two: after the URL is removed, "-E" and "a" remain, read as a Switch with one path.
    const gui::CStartupArguments arguments(c.arguments);
    EXPECT_EQ(arguments.ServiceUrl(), c.url);
    EXPECT_EQ(arguments.GetKind(), c.kind);
    EXPECT_EQ(arguments.Paths().size(), c.paths);
  }
}

}  // namespace
}  // namespace sorvane::test
