#include "gui/app/DesktopApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>
#include <climits>
#include <system_error>

#include "core/keystore/ExpiredKeySweep.h"
#include "gui/app/ClipboardHandover.h"
#include "gui/app/IdleTrigger.h"
#include "gui/app/SingleInstance.h"
#include "gui/app/StartupArguments.h"
#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/ExpiredKeysDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/platform/FileManagerIntegration.h"
#include "gui/platform/HelpPage.h"
#include "gui/platform/IdleSource.h"
#include "gui/platform/MountWatcher.h"
#include "gui/windows/HalvernDialogMini.h"
#include "gui/windows/HalvernDlg.h"
#include "net/ServiceSettings.h"
#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "settings/UserProfile.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/MovedKeyPairSearch.h"
#include "usecases/WorkFolderRun.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {
// Longest path and file name the file system takes.
bool PathTooLong(const fs::path& path) {
  if (path.native().size() >= PATH_MAX) return true;
  for (const fs::path& part : path) {
    if (part.native().size() > NAME_MAX) return true;
  }
  return false;
}

std::string UpperExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}
}  // namespace

CDesktopApp::CDesktopApp() : lastInput_([] { return CurrentClock().Now(); }) {
  connect(&idleTimer_, &QTimer::timeout, this, &CDesktopApp::IdleTick);
}

CDesktopApp::~CDesktopApp() {
  mini_.reset();
  main_.reset();
}

int CDesktopApp::Run(const std::vector<std::string>& arguments) {
  const int code = Start(arguments);
  if (code >= 0) return code;
  int exitCode = 0;
  connect(this, &CDesktopApp::Finished, qApp, [&exitCode](int ended) {
    exitCode = ended;
    QCoreApplication::exit(ended);
  });
  QApplication::exec();
  return exitCode;
}

int CDesktopApp::Start(const std::vector<std::string>& argumentList) {
  // The catalogue starts in Japanese; the settings may switch it once they are read.
  ApplyUiLanguage(Language::Japanese);
  QApplication::setQuitOnLastWindowClosed(false);
  const CStartupArguments arguments(argumentList);
  if (!arguments.ServiceUrl().empty()) {
    ServiceSettings service = CurrentServiceSettings();
    if (!service.SetBaseUrl(arguments.ServiceUrl())) {
      CQtUserInterface ui;
      ui.Error(TrFormat(TextId::ServiceBadServiceUrl, arguments.ServiceUrl().c_str()));
      return 1;
    }
    SetCurrentServiceSettings(service);
  }

  const AppFolderResult folder = InitAppFolder(std::string());
  if (!folder.ok()) {
    CQtUserInterface ui;
    ui.Error(TrFormat(TextId::AppFolderUnavailable, folder.error.c_str()));
    return 1;
  }
  appFolder_ = folder.folder;

  // "/Install" and "/Uninstall" begin with the settings back at their defaults.
  if (arguments.GetKind() == CStartupArguments::Kind::Install ||
      arguments.GetKind() == CStartupArguments::Kind::Uninstall) {
    std::error_code ec;
    fs::remove(SettingsFilePath(appFolder_), ec);
    if (arguments.GetKind() == CStartupArguments::Kind::Uninstall) {
      ReportIntegration(Integration().Uninstall());
      return 0;
    }
    ReportIntegration(Integration().Install());
  }

  instance_ =
      std::make_unique<CSingleInstance>(CSingleInstance::DefaultRuntimeFolder(), appFolder_);
  const CSingleInstance::Status status = instance_->Start();
  if (status != CSingleInstance::Status::First && status != CSingleInstance::Status::Second) {
    CQtUserInterface ui;
    ui.Error(instance_->FailureText().toStdString());
    return 1;
  }
  if (status == CSingleInstance::Status::Second && !arguments.RunsAsSecondInstance()) {
    // Another instance runs: it comes to the front with what this start carried, and says
    // there that it is already running. This start shows nothing and ends at once.
    std::error_code ec;
    instance_->HandOver(arguments.SwitchText(), arguments.Paths(), fs::current_path(ec),
                        std::chrono::seconds(5));
    return 0;
  }
  if (status == CSingleInstance::Status::First) {
    connect(instance_.get(), &CSingleInstance::Activated, this,
            [this](const std::string&, const std::vector<fs::path>& paths, const fs::path&) {
              // Queued: the hand-over is answered before any window opens.
              QTimer::singleShot(0, this, [this, paths] { Activate(paths); });
            });
  }

  main_ = std::make_unique<CHalvernDlg>(appFolder_);
  connect(main_.get(), &CHalvernDlg::SettingsChanged, this, [this] { ShowWindows(); });
  connect(main_.get(), &CHalvernDlg::LanguageSwitched, this, [this] {
    if (mini_) mini_->Retranslate();
  });
  connect(main_.get(), &CHalvernDlg::Closed, this, [this] { End(0); });
  connect(main_.get(), &CHalvernDlg::HelpRequested, this, &CDesktopApp::ShowHelp);
  connect(main_.get(), &CHalvernDlg::ContextMenuChoiceChanged, this, [this](bool use) {
    ReportIntegration(use ? Integration().Install() : Integration().Uninstall());
  });

  if (arguments.GetKind() == CStartupArguments::Kind::Switch) {
    shortLived_ = true;
    RunSwitch(arguments);
    return -1;
  }
  if (arguments.GetKind() == CStartupArguments::Kind::DirectPath) {
    shortLived_ = status == CSingleInstance::Status::Second;
    OpenDirect(arguments.Paths().front());
    if (!shortLived_) ShowWindows();
    return -1;
  }
  // The first start on this desktop tells it about the program's file types once.
  const CUserProfile profile(CUserProfile::ConfigHomeFromEnvironment());
  if (profile.Extension() == 0) {
    Integration().RefreshDatabases();
    profile.SetExtension(1);
  }
  // A key pair that is no longer where the settings say may have moved with its folder.
  if (usecases::SearchMovedKeyPair(main_->Jobs().Ui(), appFolder_) ==
      usecases::KeyPairSearch::Found) {
    main_->Reload();
  }
  SweepExpiredAuthKeys();
  main_->OfferUnregisteredKeys();
  if (!arguments.Paths().empty()) main_->AddRequests(arguments.Paths());
  ShowWindows();
  // Without a key pair the user starts by making a key set, once the windows are up.
  if (main_->Store().Values().publicKeyName.empty()) {
    QTimer::singleShot(0, main_.get(), [this] { main_->Run(Command::CreateKeySet); });
  }
  // The watched folder is decrypted at start when so configured.
  if (main_->Store().Values().encAndDec == 1 && !main_->Store().Values().destPath2.empty()) {
    const fs::path appFolder = appFolder_;
    main_->Jobs().Start([appFolder](IUserInterface& ui) {
      usecases::CKeyStoreSession session(ui, appFolder);
      usecases::CWorkFolderRun(ui, session).Decrypt(std::string());
    });
  }
  // The last input comes from the session where it tells, else from the program's own input.
  idle_ = std::make_unique<CIdleSource>();
  SetLastInputSource([this] { return idle_->LastInput(); });
  idleTimer_.start(1000);
  // A newly mounted removable medium may carry the watched folder's key.
  mounts_ = std::make_unique<CMountWatcher>();
  connect(mounts_.get(), &CMountWatcher::MediumMounted, this, &CDesktopApp::MediumMounted);
  return -1;
}

CFileManagerIntegration CDesktopApp::Integration() const {
  const QString program = QCoreApplication::applicationFilePath();
  return CFileManagerIntegration(IntegrationFolders::FromEnvironment(),
                                 program.isEmpty() ? fs::path("sorvane") : PathOf(program));
}

void CDesktopApp::ReportIntegration(const IntegrationReport& report) {
  CQtUserInterface ui;
  for (const std::string& message : report.Messages()) ui.Warn(message);
}

void CDesktopApp::ShowHelp() {
  const QUrl page = CHelpPage().CurrentPageUrl();
  if (!page.isEmpty()) {
    QDesktopServices::openUrl(page);
    return;
  }
  if (main_->Jobs().Ui().AskYesNo(Tr(TextId::AskOpenWebHelp))) {
    QDesktopServices::openUrl(QUrl(FromUtf8(CurrentServiceSettings().helpPageUrl)));
  }
}

void CDesktopApp::SweepExpiredAuthKeys() {
  // Without a usable key pair there is nothing to sweep (and nothing to say about it here);
  // the sweep's report goes to the user.
  CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, appFolder_);
  if (session.OpenSelected() != usecases::SessionStatus::Open) return;
  const std::vector<ExpiredKey> expired =
      CExpiredKeySweep(session.Keys(), main_->Jobs().Ui()).Run(false);
  if (expired.empty()) return;
  main_->Reload();
  CExpiredKeysDlg report(expired, main_.get());
  report.exec();
}

void CDesktopApp::MediumMounted() {
  const Settings& settings = main_->Store().Values();
  if (settings.encAndDec != 1 || settings.destPath2.empty() || main_->Jobs().Busy()) return;
  if (settings.inquireUSB == 1 &&
      !main_->Jobs().Ui().AskYesNo(Tr(TextId::AskDecryptOnUsbConnected))) {
    return;
  }
  const fs::path appFolder = appFolder_;
  main_->Jobs().Start([appFolder](IUserInterface& ui) {
    usecases::CKeyStoreSession session(ui, appFolder);
    usecases::CWorkFolderRun(ui, session).Decrypt(std::string());
  });
}

void CDesktopApp::RunSwitch(const CStartupArguments& arguments) {
  std::vector<fs::path> paths = arguments.Paths();
  if (arguments.ReadsClipboard()) {
    const CClipboardHandover::Result taken = CClipboardHandover::Take();
    if (taken.code != CClipboardHandover::Read) {
      main_->Jobs().Ui().Error(Tr(CClipboardHandover::Message(taken.code)));
      End(1);
      return;
    }
    paths = taken.paths;
  }
  auto end = [this] { End(0); };
  switch (arguments.GetCommand()) {
    case CStartupArguments::Command::Encrypt:
      main_->EncryptWithDialog(paths, end);
      break;
    case CStartupArguments::Command::Decrypt:
      main_->DecryptPaths(paths, false, end);
      break;
    case CStartupArguments::Command::Wipe:
      main_->WipePaths(paths, end);
      break;
    case CStartupArguments::Command::Transfer:
      main_->TransferPaths(paths, end);
      break;
    case CStartupArguments::Command::History:
      main_->ShowHistoryOf(paths, end);
      break;
    case CStartupArguments::Command::KeyRepair:
      main_->ShowKeyRepair(end);
      break;
  }
}

void CDesktopApp::OpenDirect(const fs::path& path) {
  CQtUserInterface& ui = main_->Jobs().Ui();
  auto end = [this] {
    if (shortLived_) End(0);
  };
  if (PathTooLong(path)) {
    ui.Warn(Tr(TextId::PathTooLong));
    return end();
  }
  const std::string extension = UpperExtension(path);
  if (extension == ".VPRI") {
    ui.Warn(Tr(TextId::PrivateKeyNotForTransfer));
    return end();
  }
  if (extension == ".ZQF") {
    main_->DecryptPaths({path}, true, end);
    return;
  }
  if (extension == ".VPUB") {
    main_->OpenPublicKeyDirectly(path, end);
    return;
  }
  // Any other file: it joins the request list of the window.
  main_->AddRequests({path});
  if (shortLived_) {
    shortLived_ = false;
    ShowWindows();
  }
}

void CDesktopApp::ShowWindows() {
  const Settings& settings = main_->Store().Values();
  if (settings.useSmallMenu == 1) {
    if (!mini_) mini_ = std::make_unique<CHalvernDialogMini>(*main_);
    // Placed once shown, when the window frame's size is known.
    mini_->show();
    mini_->Place();
    if (main_->isVisible() && main_->Requests().empty()) main_->hide();
  } else {
    if (mini_) mini_->hide();
    main_->show();
    main_->raise();
  }
}

void CDesktopApp::Activate(const std::vector<fs::path>& paths) {
  if (!main_) return;
  if (!paths.empty()) main_->AddRequests(paths);
  // The notice is not modal: the window it belongs to must stay usable behind it.
  auto* notice = new QMessageBox(QMessageBox::Information, Text(TextId::ProductName),
                                 Text(TextId::AlreadyRunning), QMessageBox::NoButton, main_.get());
  notice->setObjectName(QStringLiteral("alreadyRunningNotice"));
  notice->addButton(Text(TextId::ButtonOk), QMessageBox::AcceptRole);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  notice->setModal(false);
  QWidget* front = (mini_ && mini_->isVisible()) ? static_cast<QWidget*>(mini_.get())
                                                 : static_cast<QWidget*>(main_.get());
  if (!paths.empty()) front = main_.get();
  front->show();
  front->raise();
  front->activateWindow();
  notice->show();
}

void CDesktopApp::IdleTick() {
  // While a job runs the program is not idle, and nobody is there to answer its questions.
  if (!main_ || main_->Jobs().Busy()) return;
  const std::time_t now = CurrentClock().Now();
  const IdleAction action =
      CheckIdle(main_->Store().Values(), now, lastInput_(), idleEncryptionRunning_,
                mini_ != nullptr && mini_->isVisible());
  switch (action) {
    case IdleAction::Nothing:
      return;
    case IdleAction::CloseMainWindow:
      main_->close();
      return;
    case IdleAction::EncryptWatchedFolder: {
      idleEncryptionRunning_ = true;
      // A dialog left open (options, encryption dialog) is closed as if cancelled.
      while (QWidget* open = QApplication::activeModalWidget()) {
        if (!open->close()) break;
      }
      const fs::path appFolder = appFolder_;
      const bool started = main_->Jobs().Start(
          [appFolder](IUserInterface& ui) {
            usecases::CKeyStoreSession session(ui, appFolder);
            usecases::CWorkFolderRun(ui, session).Encrypt(std::string());
          },
          [this] { idleEncryptionRunning_ = false; });
      if (!started) idleEncryptionRunning_ = false;
      return;
    }
  }
}

void CDesktopApp::End(int exitCode) {
  idleTimer_.stop();
  if (mini_) mini_->hide();
  if (main_ && main_->isVisible() && !main_->Closing()) main_->hide();
  Q_EMIT Finished(exitCode);
}

}  // namespace sorvane::gui
