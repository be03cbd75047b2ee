/*
 * Provides the main window. It holds the settings store, a request list of paths and a recipient
 * list built from the selected key store. Commands enter through Run. Some open dialogs directly;
 * others start a job on CJobRunner with two lambdas. The worker lambda opens its own key-store
 * session from captured copies. The completion lambda rebuilds the recipient list and calls done.
 * The runner's Started and Finished signals disable and re-enable the window. Closing goes in
 * stages: wait for or cancel a running job, run the optional exit encryption as a job, and only
 * then save the settings and emit Closed.
 */
#include "gui/windows/HalvernDlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/keystore/RecipientListEditor.h"
#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/EncryptOptDlg.h"
#include "gui/dialogs/GenKeyDlg.h"
#include "gui/dialogs/KeyBackupDlg.h"
#include "gui/dialogs/KeyChainList_Add.h"
#include "gui/dialogs/KeyRepairDlg.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OptionDlg.h"
#include "gui/dialogs/OwnAccountDiag.h"
#include "gui/dialogs/QRCodeFuncSelDlg.h"
#include "gui/dialogs/QrcodeViewDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/windows/ContainerViewCommands.h"
#include "gui/windows/KeyCertification.h"
#include "gui/windows/KeyChainList.h"
#include "gui/windows/KeyPairSelection.h"
#include "gui/windows/KeySetCreation.h"
#include "gui/windows/OnlineServiceFlows.h"
#include "net/ServiceSettings.h"
#include "platform/AppFolder.h"
#include "platform/SystemTime.h"
#include "settings/LanguageSwitch.h"
#include "usecases/DecryptFiles.h"
#include "usecases/EncryptFiles.h"
#include "usecases/InputFiles.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/MailProgramChoice.h"
#include "usecases/Recipients.h"
#include "usecases/WipeFiles.h"
#include "usecases/WorkFolderRun.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// The roles of the list items' data.
constexpr int kPathRole = Qt::UserRole;    // request list: the path's bytes
// It shares its value with kPathRole and is told apart only by the list it is used in. In a
// recipient item, column 0 holds the member index and column 2 holds true when the member has no
// expiry.
constexpr int kMemberRole = Qt::UserRole;  // recipient list: the member table index

std::vector<std::string> PathStrings(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const fs::path& path : paths) out.push_back(path.string());
  return out;
}

QString DateText(const SYSTEMTIME& time) {
  // A value-initialised time means "no limit"; otherwise the fields are zero-padded, to four
  // digits for the year and two for each other field.
  if (time == SYSTEMTIME{}) return Text(TextId::NoLimit);
  return QStringLiteral("%1/%2/%3 %4:%5")
      .arg(time.wYear, 4, 10, QLatin1Char('0'))
      .arg(time.wMonth, 2, 10, QLatin1Char('0'))
      .arg(time.wDay, 2, 10, QLatin1Char('0'))
      .arg(time.wHour, 2, 10, QLatin1Char('0'))
      .arg(time.wMinute, 2, 10, QLatin1Char('0'));
}

// The catalogue text of each command.
TextId CommandText(Command command) {
  // The map is built on the first call. at() throws std::out_of_range for a command without an
  // entry; every command that BuildMenus gives an action has one.
  static const std::map<Command, TextId> texts = {
      {Command::AuthenticateRequest, TextId::MenuAuthenticateRequest},
      {Command::CreateAuthenticationData, TextId::MenuCreateAuthenticationData},
      {Command::ShowQrCode, TextId::MenuShowQrCode},
      {Command::KeyChainList, TextId::MenuKeyChainListWindow},
      {Command::Encrypt, TextId::MenuEncryption},
      {Command::Decrypt, TextId::MenuDecryption},
      {Command::SelectKey, TextId::MenuSelectKey},
      {Command::CreateKeySet, TextId::MenuCreateKey},
      {Command::CreateKeySetInAppFolder, TextId::MenuCreateKeyInAppFolder},
      {Command::Log, TextId::MenuLog},
      {Command::Transfer, TextId::MenuTransfer},
      {Command::Option, TextId::MenuOption},
      {Command::KeyBackup, TextId::MenuKeyBackup},
      {Command::Exit, TextId::MenuExit},
      {Command::HelpIndex, TextId::MenuHelpIndex},
      {Command::About, TextId::MenuAbout},
      {Command::Japanese, TextId::MenuJapanese},
      {Command::English, TextId::MenuEnglish},
      {Command::PopupEncrypt, TextId::MenuEncrypt},
      {Command::PopupDecrypt, TextId::MenuDecrypt},
      {Command::PopupDelete, TextId::MenuDelete},
  };
  return texts.at(command);
}

}  // namespace

// views_ is handed *jobs_, so jobs_ must already be built when views_ is initialised.
CHalvernDlg::CHalvernDlg(fs::path appFolder, QWidget* parent)
    : QMainWindow(parent),
      appFolder_(std::move(appFolder)),
      jobs_(new CJobRunner(this)),
      views_(new CContainerViewCommands(this, *jobs_, appFolder_)) {
  setObjectName(QStringLiteral("mainWindow"));
  setAcceptDrops(true);
  // BuildMenus must come first: BuildCentre attaches actions_[Command::PopupDelete], and
  // operator[] on a missing entry would insert a null pointer.
  BuildMenus();
  BuildCentre();
  // Key-store commands wait while a job runs: one job uses the key store at a time.
  connect(jobs_, &CJobRunner::Started, this, [this] {
    // The commands left enabled are exactly the five that Run still accepts while the runner is
    // busy.
    for (auto& [command, action] : actions_) {
      if (command != Command::Exit && command != Command::About && command != Command::HelpIndex &&
          command != Command::Japanese && command != Command::English) {
        action->setEnabled(false);
      }
    }
    // Disabling the central widget also disables its buttons and both lists, so files cannot be
    // added or ticks changed during a job.
    centralWidget()->setEnabled(false);
  });
  connect(jobs_, &CJobRunner::Finished, this, [this] {
    for (auto& entry : actions_) entry.second->setEnabled(true);
    centralWidget()->setEnabled(true);
    // This is the close the user agreed to in closeEvent while the job ran; closeEvent runs again
    // from here.
    if (closeAfterJob_) close();
  });
  // The key-set wizard offers the service's key generation; a failure that leaves no usable
  // key ends the program once the wizard has gone.
  serverKeygen_ = [this](QWidget* wizardParent) {
    // The service makes keys only for an account holder; without one the wizard goes on here.
    if (!HasServiceAccount(wizardParent)) return false;
    switch (RunServerKeyGeneration(wizardParent, jobs_->Ui(), appFolder_)) {
      case ServerKeyGeneration::KeyPairReady:
        return true;
      case ServerKeyGeneration::EndProgram:
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
      case ServerKeyGeneration::Cancelled:
      // A cancelled or failed generation gives the same answer as having no account.
      case ServerKeyGeneration::Failed:
        break;
    }
    return false;
  };
  // Stored so that ShowOwnKeyBarcode can hand the barcode window a way to check and register the
  // key with the service.
  registerQrKey_ = [this](QWidget* barcodeWindow) {
    RunKeyStatusAndRegistration(barcodeWindow, jobs_->Ui(), appFolder_);
  };
  // Reload comes last because it fills the widgets built above and ends with Retranslate, which
  // sets the text of every action.
  Reload();
}

CHalvernDlg::~CHalvernDlg() = default;

QAction* CHalvernDlg::AddCommand(QMenu* menu, Command command) {
  auto* action = new QAction(this);
  // The object name and the data both carry the command's integer value.
  action->setObjectName(QStringLiteral("command%1").arg(static_cast<int>(command)));
  action->setData(static_cast<int>(command));
  menu->addAction(action);
  // actions_ is keyed by command, so a second action for the same command would replace the first.
  actions_[command] = action;
  connect(action, &QAction::triggered, this, [this, command] { Run(command); });
  return action;
}

void CHalvernDlg::BuildMenus() {
  mainMenu_ = menuBar()->addMenu(QString());
  mainMenu_->setObjectName(QStringLiteral("mainMenu"));
  for (Command command :
       {Command::AuthenticateRequest, Command::CreateAuthenticationData, Command::ShowQrCode,
        Command::KeyChainList, Command::Encrypt, Command::Decrypt, Command::CreateKeySet,
        Command::CreateKeySetInAppFolder, Command::SelectKey, Command::Log, Command::Transfer,
        Command::Option, Command::KeyBackup}) {
    AddCommand(mainMenu_, command);
  }
  mainMenu_->addSeparator();
  AddCommand(mainMenu_, Command::Exit);
  // The shortcuts can only be set after AddCommand has put the entries into actions_.
  actions_[Command::Encrypt]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  actions_[Command::Decrypt]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  actions_[Command::Exit]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  languageMenu_ = menuBar()->addMenu(QString());
  languageMenu_->setObjectName(QStringLiteral("languageMenu"));
  languageGroup_ = new QActionGroup(this);
  for (Command command : {Command::Japanese, Command::English}) {
    QAction* action = AddCommand(languageMenu_, command);
    action->setCheckable(true);
    languageGroup_->addAction(action);
  }

  helpMenu_ = menuBar()->addMenu(QString());
  helpMenu_->setObjectName(QStringLiteral("helpMenu"));
  AddCommand(helpMenu_, Command::HelpIndex)->setShortcut(QKeySequence::HelpContents);
  AddCommand(helpMenu_, Command::About);

  // The pop-up entries of the request list.
  for (Command command : {Command::PopupEncrypt, Command::PopupDecrypt, Command::PopupDelete}) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("command%1").arg(static_cast<int>(command)));
    actions_[command] = action;
    connect(action, &QAction::triggered, this, [this, command] { Run(command); });
  }
  actions_[Command::PopupDelete]->setShortcut(QKeySequence::Delete);
  // With WidgetShortcut, the Delete key acts only while the request list, which BuildCentre gives
  // this action, has focus.
  actions_[Command::PopupDelete]->setShortcutContext(Qt::WidgetShortcut);
}

void CHalvernDlg::BuildCentre() {
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);

  filesBox_ = new QGroupBox(centre);
  filesBox_->setObjectName(QStringLiteral("filesBox"));
  auto* filesLayout = new QVBoxLayout(filesBox_);
  requests_ = new QTreeWidget(filesBox_);
  requests_->setObjectName(QStringLiteral("requestList"));
  requests_->setColumnCount(1);
  requests_->setRootIsDecorated(false);
  requests_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  requests_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Adding the action to the list is what lets its Delete shortcut fire there.
  requests_->addAction(actions_[Command::PopupDelete]);
  connect(requests_, &QWidget::customContextMenuRequested, this, &CHalvernDlg::ShowFileListMenu);
  filesLayout->addWidget(requests_);
  auto* fileButtons = new QHBoxLayout();
  selectFile_ = new QPushButton(filesBox_);
  selectFile_->setObjectName(QStringLiteral("selectFile"));
  selectFolder_ = new QPushButton(filesBox_);
  selectFolder_->setObjectName(QStringLiteral("selectFolder"));
  removeFiles_ = new QPushButton(filesBox_);
  removeFiles_->setObjectName(QStringLiteral("removeFiles"));
  connect(selectFile_, &QPushButton::clicked, this, &CHalvernDlg::ChooseFilesToAdd);
  connect(selectFolder_, &QPushButton::clicked, this, &CHalvernDlg::ChooseFolderToAdd);
  connect(removeFiles_, &QPushButton::clicked, this, &CHalvernDlg::RemoveSelectedRequests);
  fileButtons->addWidget(selectFile_);
  fileButtons->addWidget(selectFolder_);
  fileButtons->addWidget(removeFiles_);
  fileButtons->addStretch();
  filesLayout->addLayout(fileButtons);
  layout->addWidget(filesBox_, 1);

  recipientsBox_ = new QGroupBox(centre);
  recipientsBox_->setObjectName(QStringLiteral("recipientsBox"));
  auto* recipientsLayout = new QVBoxLayout(recipientsBox_);
  owner_ = new QLabel(recipientsBox_);
  owner_->setObjectName(QStringLiteral("ownerLabel"));
  recipientsLayout->addWidget(owner_);
  recipients_ = new QTreeWidget(recipientsBox_);
  recipients_->setObjectName(QStringLiteral("recipientList"));
  recipients_->setColumnCount(3);
  recipients_->setRootIsDecorated(false);
  recipients_->setUniformRowHeights(true);
  recipients_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  recipientsLayout->addWidget(recipients_);
  layout->addWidget(recipientsBox_, 1);

  settingsBox_ = new QGroupBox(centre);
  settingsBox_->setObjectName(QStringLiteral("settingsBox"));
  auto* settingsLayout = new QHBoxLayout(settingsBox_);
  deleteAfterEncrypt_ = new QCheckBox(settingsBox_);
  deleteAfterEncrypt_->setObjectName(QStringLiteral("deleteAfterEncrypt"));
  settingsLayout->addWidget(deleteAfterEncrypt_);
  settingsLayout->addStretch();
  encrypt_ = new QPushButton(settingsBox_);
  encrypt_->setObjectName(QStringLiteral("encryptButton"));
  encryptDetails_ = new QPushButton(settingsBox_);
  encryptDetails_->setObjectName(QStringLiteral("encryptDetailsButton"));
  decrypt_ = new QPushButton(settingsBox_);
  decrypt_->setObjectName(QStringLiteral("decryptButton"));
  options_ = new QPushButton(settingsBox_);
  options_->setObjectName(QStringLiteral("optionsButton"));
  connect(encrypt_, &QPushButton::clicked, this, [this] { Run(Command::Encrypt); });
  // This button goes straight to EncryptWithDialog, not through Run, and uses every path in the
  // list.
  connect(encryptDetails_, &QPushButton::clicked, this, [this] { EncryptWithDialog(Requests()); });
  connect(decrypt_, &QPushButton::clicked, this, [this] { Run(Command::Decrypt); });
  connect(options_, &QPushButton::clicked, this, [this] { Run(Command::Option); });
  settingsLayout->addWidget(encrypt_);
  settingsLayout->addWidget(encryptDetails_);
  settingsLayout->addWidget(decrypt_);
  settingsLayout->addWidget(options_);
  layout->addWidget(settingsBox_);

  setCentralWidget(centre);
  resize(720, 560);
}

void CHalvernDlg::Retranslate() {
  // Alt+M, Alt+L and Alt+H open the menus from the keyboard.
  mainMenu_->setTitle(WithMnemonic(Text(TextId::TitleMainMenu), QLatin1Char('M')));
  languageMenu_->setTitle(WithMnemonic(Text(TextId::MenuLanguage), QLatin1Char('L')));
  helpMenu_->setTitle(WithMnemonic(Text(TextId::MenuHelp), QLatin1Char('H')));
  // Every action, the pop-up entries included, gets its text from CommandText.
  for (auto& [command, action] : actions_) action->setText(MenuText(CommandText(command)));
  actions_[TheCatalogue().CurrentLanguage() == Language::Japanese ? Command::Japanese
                                                                  : Command::English]
      ->setChecked(true);

  filesBox_->setTitle(Text(TextId::LabelSelectFilesForCrypt));
  requests_->setHeaderLabels({Text(TextId::HeadingFiles)});
  requests_->setAccessibleName(Text(TextId::HeadingSelectedFiles));
  selectFile_->setText(Text(TextId::ButtonSelectFile));
  selectFolder_->setText(Text(TextId::ButtonSelectFileOrFolder));
  removeFiles_->setText(Text(TextId::ButtonRemoveFromList));
  recipientsBox_->setTitle(Text(TextId::HeadingAddress));
  recipients_->setHeaderLabels(
      {Text(TextId::HeadingName), Text(TextId::HeadingMail), Text(TextId::HeadingExpiry)});
  recipients_->setAccessibleName(Text(TextId::HeadingAddress));
  // Only rows with no expiry are retranslated; dated rows show numbers alone.
  for (int i = 0; i < recipients_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = recipients_->topLevelItem(i);
    if (item->data(2, kMemberRole).toBool()) item->setText(2, Text(TextId::NoLimit));
  }
  settingsBox_->setTitle(Text(TextId::LabelSettingForEncryption));
  deleteAfterEncrypt_->setText(Text(TextId::LabelDeleteAfterEncrypt));
  encrypt_->setText(Text(TextId::ButtonEncrypt));
  encryptDetails_->setText(Text(TextId::ButtonEncryptionDetails));
  decrypt_->setText(Text(TextId::ButtonDecrypt));
  options_->setText(Text(TextId::ButtonOption));
  // The title comes last since its texts depend on the language just applied.
  UpdateTitle();
}

void CHalvernDlg::UpdateTitle() {
  // An empty owner name stands for "no key pair open", as ReloadRecipients leaves it.
  if (ownerName_.empty()) {
    setWindowTitle(Text(TextId::ProductName));
    owner_->setText(Text(TextId::LabelNoKeyPair));
  } else {
    setWindowTitle(FromUtf8(TrFormat(TextId::TitleMainWindowWithOwner, ownerName_.c_str())));
    owner_->setText(FromUtf8(TrFormat(TextId::LabelOwner, ownerName_.c_str())));
  }
}

void CHalvernDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QMainWindow::changeEvent(event);
}

void CHalvernDlg::Reload() {
  // A settings file that is there but cannot be read is named; the defaults stand in for it,
  // and it is never overwritten (the store refuses to save over it).
  const fs::path settingsFile = SettingsFilePath(appFolder_);
  if (!store_.Load(settingsFile)) {
    jobs_->Ui().Error(TrFormat(TextId::KeySetSettingsReadFailed, settingsFile.string().c_str()));
  }
  // The language is applied before Retranslate at the end, so the texts come out in it.
  ApplyLanguage(store_.Values());
  // The desktop's mail program is in force from the start; only a choice of the user's
  // replaces it (a command given by the environment of a test or a session stays otherwise).
  if (store_.Values().mailDraftOnly == 1 ||
      !usecases::CommandWords(store_.Values().mailCommand).empty()) {
    usecases::ApplyMailProgramChoice(store_.Values());
  }
  // Only the value 1 ticks the box; any other value leaves it unticked.
  deleteAfterEncrypt_->setChecked(store_.Values().deleteCheck1 == 1);
  // The recipients are read before Retranslate, so that UpdateTitle finds the owner name.
  ReloadRecipients();
  Retranslate();
}

void CHalvernDlg::SaveSettings() { store_.Save(SettingsFilePath(appFolder_)); }

void CHalvernDlg::ReloadRecipients() {
  recipients_->clear();
  ownerName_.clear();
  hasKeyPair_ = false;
  // With the quiet interface, a key store that does not open shows no message here; the list just
  // stays empty.
  CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, appFolder_);
  // hasKeyPair_ stays false for every status other than Open. It gates the key chain list, the
  // log, the transfer and the barcode commands.
  if (session.OpenSelected() != usecases::SessionStatus::Open) return;
  hasKeyPair_ = true;
  ownerName_ = session.Keys().OwnerName();
  // The key's name stands in when the key pair has no owner name.
  if (ownerName_.empty()) ownerName_ = session.Keys().KeyName();
  const std::vector<UserData>& members = session.Keys().MemberTable();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    const UserData& member = members[i];
    auto* item = new QTreeWidgetItem();
    item->setText(0, FromUtf8(member.name));
    item->setText(1, FromUtf8(member.mail));
    item->setText(2, DateText(member.expiry));
    // The member-table index is what TickedRecipients returns and what the encryption worker
    // resolves through CRecipientDirectory::Members.
    item->setData(0, kMemberRole, static_cast<int>(i));
    // This flag lets Retranslate find the rows that show the "no limit" text.
    item->setData(2, kMemberRole, member.expiry == SYSTEMTIME{});
    // Every rebuild starts all rows unticked, so earlier ticks are lost.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    items.append(item);
  }
  recipients_->addTopLevelItems(items);
}

std::vector<int> CHalvernDlg::TickedRecipients() const {
  std::vector<int> ticked;
  for (int i = 0; i < recipients_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = recipients_->topLevelItem(i);
    // The indices come in list order: ticking the first and third rows gives {0, 2}.
    if (item->checkState(0) == Qt::Checked) ticked.push_back(item->data(0, kMemberRole).toInt());
  }
  return ticked;
}

void CHalvernDlg::AddRequests(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    // Empty paths are skipped. A duplicate is found by exact path equality with the stored bytes,
    // so two spellings of the same file both stay.
    if (path.empty()) continue;
    bool known = false;
    for (int i = 0; i < requests_->topLevelItemCount() && !known; ++i) {
      known = PathFromBytes(requests_->topLevelItem(i)->data(0, kPathRole).toByteArray()) == path;
    }
    if (known) continue;
    auto* item = new QTreeWidgetItem(requests_);
    item->setText(0, PathText(path));
    // The bytes keep the path exactly; the shown text is only for display.
    item->setData(0, kPathRole, PathBytes(path));
  }
}

std::vector<fs::path> CHalvernDlg::Requests() const {
  std::vector<fs::path> paths;
  for (int i = 0; i < requests_->topLevelItemCount(); ++i) {
    paths.push_back(PathFromBytes(requests_->topLevelItem(i)->data(0, kPathRole).toByteArray()));
  }
  return paths;
}

std::vector<fs::path> CHalvernDlg::SelectedRequests() const {
  std::vector<fs::path> paths;
  for (int i = 0; i < requests_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = requests_->topLevelItem(i);
    if (item->isSelected()) paths.push_back(PathFromBytes(item->data(0, kPathRole).toByteArray()));
  }
  return paths;
}

void CHalvernDlg::RemoveSelectedRequests() {
  // selectedItems returns a copy of the list, and deleting an item also takes it out of the tree.
  for (QTreeWidgetItem* item : requests_->selectedItems()) delete item;
}

void CHalvernDlg::ChooseFilesToAdd() {
  const QStringList files =
      QFileDialog::getOpenFileNames(this, Text(TextId::ButtonSelectFile), QString(), QString(),
                                    nullptr, QFileDialog::DontUseNativeDialog);
  std::vector<fs::path> paths;
  for (const QString& file : files) paths.push_back(PathOf(file));
  AddRequests(paths);
}

void CHalvernDlg::ChooseFolderToAdd() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, Text(TextId::ButtonSelectFileOrFolder), QString(),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancelled folder dialog returns an empty string, and nothing is added.
  if (!folder.isEmpty()) AddRequests({PathOf(folder)});
}

void CHalvernDlg::ShowFileListMenu(const QPoint& where) {
  // The menu appears only over a selection, since all three entries act on the selected rows.
  if (requests_->selectedItems().isEmpty()) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("fileListMenu"));
  menu.addAction(actions_[Command::PopupEncrypt]);
  menu.addAction(actions_[Command::PopupDecrypt]);
  menu.addAction(actions_[Command::PopupDelete]);
  // The click position is in viewport coordinates and is mapped to the screen; exec blocks until
  // the menu closes.
  menu.exec(requests_->viewport()->mapToGlobal(where));
}

void CHalvernDlg::Run(Command command, std::function<void()> done) {
  // A command that finds a job running returns at once.
  if (jobs_->Busy() && command != Command::Exit && command != Command::Japanese &&
      command != Command::English && command != Command::About && command != Command::HelpIndex) {
    return;
  }
  // finish refers to done itself. Every case that moves done on returns before finish is reached,
  // so finish runs only after the cases that break, with done untouched.
  auto finish = [&done] {
    if (done) done();
  };
  switch (command) {
    // Cases that start a job pass done on, and they call it when the job ends or when it is
    // refused.
    case Command::Encrypt:
      EncryptRequests(std::move(done));
      return;
    case Command::Decrypt:
      DecryptRequests(std::move(done));
      return;
    case Command::PopupEncrypt:
      EncryptForSelf(SelectedRequests(), std::move(done));
      return;
    case Command::PopupDecrypt:
      DecryptPaths(SelectedRequests(), false, std::move(done));
      return;
    case Command::PopupDelete:
      WipePaths(SelectedRequests(), std::move(done));
      return;
    case Command::CreateKeySet:
      RunKeySetCreation(*this, serverKeygen_, std::move(done));
      return;
    case Command::CreateKeySetInAppFolder: {
      // The single dialog that makes a key set in the application folder itself.
      CGenKeyDlg dialog(appFolder_, *jobs_, this);
      // A key set made in this dialog re-reads the settings and the recipient list through Reload.
      connect(&dialog, &CGenKeyDlg::KeySetCreated, this, &CHalvernDlg::Reload);
      dialog.exec();
      break;
    }
    case Command::SelectKey:
      RunKeyPairSelection(*this);
      break;
    case Command::Exit:
      close();
      break;
    case Command::Japanese:
      // SwitchLanguageTo takes the index 0 for Japanese and 1 for English.
      SwitchLanguageTo(0);
      break;
    case Command::English:
      SwitchLanguageTo(1);
      break;
    case Command::Option:
      ShowOptions();
      break;
    case Command::AuthenticateRequest:
      // A request needs a public key named in the settings; without one only the warning is given.
      if (store_.Values().publicKeyName.empty()) {
        jobs_->Ui().Warn(Tr(TextId::NoPublicKeyForAuthRequest));
      } else {
        CKeyCertification(this, jobs_->Ui(), appFolder_)
            .RequestAuthentication(usecases::KeyFilesFromSettings(appFolder_).publicKey, false);
      }
      break;
    case Command::CreateAuthenticationData:
      CKeyCertification(this, jobs_->Ui(), appFolder_).Run();
      // The recipient list is read again because certification can change the member table.
      ReloadRecipients();
      Retranslate();
      break;
    case Command::KeyChainList:
      if (!hasKeyPair_) {
        jobs_->Ui().Warn(Tr(TextId::CreateKeySetFirst));
      } else {
        ShowKeyChainList();
      }
      break;
    case Command::Log:
    case Command::Transfer: {
      if (!hasKeyPair_) {
        jobs_->Ui().Warn(Tr(TextId::CreateKeySetFirst));
        break;
      }
      // The selector offers the selected entries of the file list, or all of them.
      std::vector<fs::path> paths = SelectedRequests();
      // With no row selected, every path in the request list is offered.
      if (paths.empty()) paths = Requests();
      if (command == Command::Log) {
        views_->ShowHistory(paths, true, std::move(done));
      } else {
        views_->Transfer(paths, true, std::move(done));
      }
      return;
    }
    case Command::HelpIndex:
      Q_EMIT HelpRequested();
      break;
    case Command::KeyBackup:
      ShowKeyBackup();
      break;
    case Command::ShowQrCode:
      ShowOwnKeyBarcode();
      break;
    case Command::About: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
  }
  // Reached only by the cases that break, whose dialogs have all closed by now.
  finish();
}

void CHalvernDlg::ShowKeyChainList() {
  CKeyChainList window(appFolder_, this);
  // Encryption started from the key chain list goes through EncryptFromList, which opens the
  // list's own folder in the worker.
  window.SetEncryptStarter([this](const ListEncryption& order, std::function<void()> done) {
    EncryptFromList(order, std::move(done));
  });
  window.SetBarcodeFunctions([this](const fs::path& keyFile) { ShowQrFunctions(keyFile); });
  // The window is shown only if it opens, but the recipient list is read again either way.
  if (window.Open()) window.exec();
  ReloadRecipients();
  Retranslate();
}

void CHalvernDlg::RegisterKeyFile(const fs::path& keyFile) {
  usecases::CKeyStoreSession session(jobs_->Ui(), appFolder_);
  // Unlike the quiet sessions, this one reports its failures through the runner's interface.
  if (session.OpenSelected() != usecases::SessionStatus::Open) return;
  CRecipientListEditor editor(session.Keys(), jobs_->Ui());
  if (!editor.CheckKeyPair()) return;
  editor.SetEntryDialog(CKeyChainList_Add::Asker(this));
  editor.RegisterKeyFile(keyFile);
  ReloadRecipients();
  Retranslate();
}

void CHalvernDlg::OfferUnregisteredKeys() {
  // Without a usable key pair there is nothing to offer; the other start-up steps say why.
  CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, appFolder_);
  if (session.OpenSelected() != usecases::SessionStatus::Open) return;
  CRecipientListEditor editor(session.Keys(), jobs_->Ui());
  editor.SetEntryDialog(CKeyChainList_Add::Asker(this));
  // The list is rebuilt only when at least one key was registered.
  if (editor.RegisterUnregisteredKeys() > 0) ReloadRecipients();
}

void CHalvernDlg::ShowKeyBackup() {
  CKeyBackupDlg dialog(
      appFolder_, [this] { Q_EMIT HelpRequested(); }, this);
  dialog.exec();
}

void CHalvernDlg::ShowKeyRepair(std::function<void()> done) {
  {
    CKeyRepairDlg dialog(
        appFolder_, [this] { Q_EMIT HelpRequested(); }, this);
    dialog.exec();
  }
  if (done) done();
}

void CHalvernDlg::ShowOwnKeyBarcode() {
  if (!hasKeyPair_) {
    jobs_->Ui().Warn(Tr(TextId::CreateKeySetFirst));
    return;
  }
  const fs::path publicKey = usecases::KeyFilesFromSettings(appFolder_).publicKey;
  // ForOwnKey may return null, and then nothing is shown.
  const std::unique_ptr<CQrcodeViewDlg> dialog =
      CQrcodeViewDlg::ForOwnKey(jobs_->Ui(), publicKey, registerQrKey_, this);
  if (dialog) dialog->exec();
}

bool CHalvernDlg::HasServiceAccount(QWidget* parent) {
  COwnAccountDiag question(CurrentServiceSettings().infoPageUrl, parent);
  // Only kHasAccount counts as having an account; any other answer, a closed dialog included,
  // counts as none.
  return question.exec() == COwnAccountDiag::kHasAccount;
}

void CHalvernDlg::ShowQrFunctions(const fs::path& keyFile) {
  const std::unique_ptr<CQRCodeFuncSelDlg> dialog =
      CQRCodeFuncSelDlg::ForKey(jobs_->Ui(), keyFile, this);
  if (dialog) dialog->exec();
}

void CHalvernDlg::SwitchLanguageTo(int choice) {
  // When SwitchLanguage returns false, nothing is applied, saved or signalled.
  if (!SwitchLanguage(choice, store_.Values())) return;
  ApplyUiLanguage(TheCatalogue().CurrentLanguage());
  SaveSettings();
  Q_EMIT LanguageSwitched();
}

void CHalvernDlg::EncryptRequests(std::function<void()> done) {
  const std::vector<int> ticked = TickedRecipients();
  // The recipients are checked before the files, so with neither present only the recipient
  // warning appears.
  if (ticked.empty()) {
    jobs_->Ui().Warn(Tr(TextId::NoAddresseeSelected));
    if (done) done();
    return;
  }
  const std::vector<fs::path> paths = Requests();
  if (paths.empty()) {
    jobs_->Ui().Warn(Tr(TextId::NoFilesSelected));
    if (done) done();
    return;
  }
  // The request list is emptied once the paths have been copied out for the job.
  requests_->clear();
  // This plain encryption sets no time limit (0), does not count from first decryption and records
  // no history.
  StartEncryption(PathStrings(paths), ticked, false, 0, false, false,
                  deleteAfterEncrypt_->isChecked(), std::move(done));
}

void CHalvernDlg::EncryptForSelf(const std::vector<fs::path>& paths, std::function<void()> done) {
  if (paths.empty()) {
    jobs_->Ui().Warn(Tr(TextId::NoFilesSelected));
    if (done) done();
    return;
  }
  // No member indices are passed here; with selfOnly the worker takes the own authentication key
  // instead.
  StartEncryption(PathStrings(paths), {}, true, 0, false, false, deleteAfterEncrypt_->isChecked(),
                  std::move(done));
}

void CHalvernDlg::EncryptWithDialog(const std::vector<fs::path>& paths,
                                    std::function<void()> done) {
  auto finish = [&done] {
    if (done) done();
  };
  if (jobs_->Busy()) return finish();
  if (paths.empty()) {
    jobs_->Ui().Warn(Tr(TextId::NoFilesSelected));
    return finish();
  }
  CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, appFolder_);
  if (session.OpenSelected() != usecases::SessionStatus::Open) {
    jobs_->Ui().Warn(Tr(TextId::CreateKeySetFirst));
    return finish();
  }
  std::vector<EncryptCandidate> candidates;
  for (const UserData& member : session.Keys().MemberTable()) {
    // The candidates follow the member table's order, so the indices the dialog returns are member
    // indices.
    candidates.push_back({member.name, member.mail, member.IsAuthKey()});
  }
  // The dialog's delete option starts from the saved setting, not from the main window's checkbox.
  CEncryptOptDlg dialog(std::move(candidates), paths, store_.Values().deleteCheck1 == 1, this);
  // The ticks of the main window's list are the dialog's first choice.
  dialog.Tick(TickedRecipients());
  if (dialog.exec() != QDialog::Accepted) return finish();
  const EncryptChoices& choices = dialog.Choices();
  std::vector<int> members;
  // The dialog's size_t indices are narrowed to the int indices that StartEncryption takes.
  for (size_t index : choices.recipients) members.push_back(static_cast<int>(index));
  StartEncryption(PathStrings(paths), members, false, choices.limitSeconds,
                  choices.limitFromFirstDecryption, choices.recordHistory, choices.deletePlaintexts,
                  std::move(done));
}

void CHalvernDlg::EncryptFromList(const ListEncryption& order, std::function<void()> done) {
  if (jobs_->Busy()) {
    if (done) done();
    return;
  }
  const EncryptChoices& choices = order.choices;
  StartEncryption(PathStrings(order.files), order.members, false, choices.limitSeconds,
                  choices.limitFromFirstDecryption, choices.recordHistory, choices.deletePlaintexts,
                  std::move(done), order.listFolder);
}

void CHalvernDlg::ShowOptions() {
  // The copy taken before the dialog lets the changes be found afterwards.
  const Settings before = store_.Values();
  COptionDlg dialog(before, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Accepting replaces every setting with the dialog's values, and they are written at once.
  store_.Values() = dialog.Values();
  SaveSettings();
  if (before.mailCommand != store_.Values().mailCommand ||
      before.mailDraftOnly != store_.Values().mailDraftOnly) {
    // The mail program is applied again only when its command or its draft-only choice changed.
    usecases::ApplyMailProgramChoice(store_.Values());
  }
  deleteAfterEncrypt_->setChecked(store_.Values().deleteCheck1 == 1);
  if (before.noUseContextMenu != store_.Values().noUseContextMenu) {
    // The signal carries true when the context menu is in use, that is, when noUseContextMenu is
    // not 1.
    Q_EMIT ContextMenuChoiceChanged(store_.Values().noUseContextMenu != 1);
  }
  Q_EMIT SettingsChanged();
}

void CHalvernDlg::StartEncryption(std::vector<std::string> paths, std::vector<int> members,
                                  bool selfOnly, uint32_t limitSeconds, bool fromFirstDecryption,
                                  bool history, bool deletePlaintexts, std::function<void()> done,
                                  fs::path listFolder) {
  // The worker captures these copies and the parameters by value and uses no member, so nothing of
  // the window is touched from the job.
  const fs::path appFolder = appFolder_;
  const fs::path destination = store_.Values().destPath1;
  const bool started = jobs_->Start(
      [=](IUserInterface& ui) {
        usecases::CKeyStoreSession session(ui, appFolder);
        // When no key pair opens, the job ends without encrypting anything.
        if (session.OpenSelected() != usecases::SessionStatus::Open) return;
        // The members of a list folder below the key list folder are those of its tables.
        if (!listFolder.empty()) session.Keys().OpenFolder(listFolder);
        const usecases::CRecipientDirectory directory(session.Keys());
        usecases::EncryptOrder order;
        if (selfOnly) {
          const std::optional<usecases::Recipient> self = directory.SelfAuthKey();
          if (!self) {
            ui.Error(Tr(TextId::EncryptSelfAuthKeyMissing));
            return;
          }
          order.recipients.push_back(*self);
        } else {
          // The ticked member indices are resolved against the member table of the session just
          // opened, or of the list folder when one was given.
          order.recipients = directory.Members(members);
        }
        order.inputs = usecases::CollectInputFiles(ui, paths);
        if (!order.inputs.ok()) {
          // NotFound names the one missing path; any other failure reports each folder that could
          // not be read.
          if (order.inputs.status == usecases::InputFiles::Status::NotFound) {
            ui.Error(TrFormat(TextId::FileNotFound, order.inputs.missing.c_str()));
          } else {
            for (const fs::path& folder : order.inputs.unreadableFolders) {
              ui.Error(TrFormat(TextId::CannotOpenFile, folder.string().c_str()));
            }
          }
          return;
        }
        order.limitSeconds = limitSeconds;
        order.limitFromFirstDecryption = fromFirstDecryption;
        order.recordHistory = history;
        order.destinationFolder = destination;
        order.deletePlaintexts = deletePlaintexts;
        usecases::CEncryptFiles(ui, session).Run(order);
      },
      [this, done] {
        ReloadRecipients();
        Retranslate();
        if (done) done();
      });
  // A refused Start runs neither lambda, so done is called here.
  if (!started && done) done();
}

void CHalvernDlg::DecryptRequests(std::function<void()> done) {
  const std::vector<fs::path> paths = Requests();
  if (paths.empty()) {
    jobs_->Ui().Warn(Tr(TextId::NoFilesSelected));
    if (done) done();
    return;
  }
  requests_->clear();
  DecryptPaths(paths, false, std::move(done));
}

void CHalvernDlg::DecryptPaths(const std::vector<fs::path>& paths, bool directMode,
                               std::function<void()> done) {
  const fs::path appFolder = appFolder_;
  const fs::path destination = store_.Values().destPath1;
  // The paths are turned into strings before capture, so the worker gets its own copy.
  const std::vector<std::string> texts = PathStrings(paths);
  const bool started = jobs_->Start(
      [=](IUserInterface& ui) {
        usecases::CKeyStoreSession session(ui, appFolder);
        if (session.OpenSelected() != usecases::SessionStatus::Open) return;
        const usecases::InputFiles inputs = usecases::CollectInputFiles(ui, texts);
        if (!inputs.ok()) {
          if (inputs.status == usecases::InputFiles::Status::NotFound) {
            ui.Error(TrFormat(TextId::FileNotFound, inputs.missing.c_str()));
          }
          // A failure other than NotFound ends the job without a message here.
          return;
        }
        usecases::DecryptOrder order;
        order.containers = usecases::ContainersAmong(inputs);
        order.destinationFolder = destination;
        order.directMode = directMode;
        const usecases::DecryptOutcome outcome = usecases::CDecryptFiles(ui, session).Run(order);
        // Only unreadable own keys are reported here; other outcomes are left to CDecryptFiles.
        if (outcome.status == usecases::DecryptOutcome::Status::OwnKeysUnreadable) {
          ui.Error(Tr(TextId::DecryptKeyFilesMissing));
        }
      },
      [this, done] {
        ReloadRecipients();
        Retranslate();
        if (done) done();
      });
  if (!started && done) done();
}

void CHalvernDlg::ShowHistoryOf(const std::vector<fs::path>& paths, std::function<void()> done) {
  if (!hasKeyPair_) {
    jobs_->Ui().Warn(Tr(TextId::CreateKeySetFirst));
    if (done) done();
    return;
  }
  // false passes the paths as given, with no selector; an empty list gets the warning in
  // CContainerViewCommands.
  views_->ShowHistory(paths, false, std::move(done));
}

void CHalvernDlg::TransferPaths(const std::vector<fs::path>& paths, std::function<void()> done) {
  if (!hasKeyPair_) {
    jobs_->Ui().Warn(Tr(TextId::CreateKeySetFirst));
    if (done) done();
    return;
  }
  views_->Transfer(paths, false, std::move(done));
}

void CHalvernDlg::WipePaths(const std::vector<fs::path>& paths, std::function<void()> done) {
  if (paths.empty()) {
    jobs_->Ui().Warn(Tr(TextId::NoFilesSelected));
    if (done) done();
    return;
  }
  const fs::path appFolder = appFolder_;
  const std::vector<std::string> texts = PathStrings(paths);
  const bool started = jobs_->Start(
      [=](IUserInterface& ui) { usecases::WipeFiles(ui, appFolder, texts); },
      [this, done] {
        // Entries whose files are gone leave the list.
        for (int i = requests_->topLevelItemCount() - 1; i >= 0; --i) {
          const fs::path path =
              PathFromBytes(requests_->topLevelItem(i)->data(0, kPathRole).toByteArray());
          std::error_code ec;
          // symlink_status counts a dangling link as present. A path whose status cannot be read
          // does not exist for this test, so its row is removed as well.
          if (!fs::exists(fs::symlink_status(path, ec))) delete requests_->takeTopLevelItem(i);
        }
        if (done) done();
      });
  if (!started && done) done();
}

void CHalvernDlg::closeEvent(QCloseEvent* event) {
  // While a job runs the close is refused. The question is asked only once, and a later close that
  // comes before the job has ended just returns.
  if (jobs_->Busy()) {
    event->ignore();
    if (closeAfterJob_) return;
    if (jobs_->Ui().AskYesNo(Tr(TextId::AskStopJobAndExit))) {
      closeAfterJob_ = true;
      // After a yes the job is cancelled, and the Finished handler makes the close again.
      jobs_->Cancel();
    }
    return;
  }
  // The watched folder is encrypted before the program ends, when so configured.
  const Settings& settings = store_.Values();
  // The flag is set before the job starts, so the close from its completion, or the direct close
  // on a refused start, goes past this step.
  if (!exitEncryptionDone_ && settings.encAndDec == 1 && !settings.destPath2.empty()) {
    exitEncryptionDone_ = true;
    event->ignore();
    const fs::path appFolder = appFolder_;
    const bool started = jobs_->Start(
        [appFolder](IUserInterface& ui) {
          usecases::CKeyStoreSession session(ui, appFolder);
          usecases::CWorkFolderRun(ui, session).Encrypt(std::string());
        },
        [this] { close(); });
    if (!started) close();
    return;
  }
  closing_ = true;
  // The settings are saved only on the close that is finally accepted.
  SaveSettings();
  event->accept();
  Q_EMIT Closed();
}

void CHalvernDlg::OpenPublicKeyDirectly(const fs::path& path, std::function<void()> done) {
  CQtUserInterface& ui = jobs_->Ui();
  // Only the stem of the own public key's file name is compared: "key.vpub" gives "key".
  const std::string ownKey = fs::path(store_.Values().publicKeyName).stem().string();
  std::string upper = path.filename().string();
  // The upper-case copy is used only to find the marker regardless of case. toupper changes no
  // byte count, so the marker's position also holds in the original name, from which the parts are
  // taken.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // rfind takes the last marker. For "a))b-auth.vpub" the marker is at 4 and the stem is "a))b",
  // so the certified part is "a" and the certifier "b".
  const size_t marker = upper.rfind("-AUTH");
  if (marker != std::string::npos) {
    // "<certified>))<certifier>-auth.vpub"
    const std::string stem = path.filename().string().substr(0, marker);
    const size_t split = stem.find("))");
    const std::string certified = split == std::string::npos ? stem : stem.substr(0, split);
    const std::string certifier = split == std::string::npos ? "" : stem.substr(split + 2);
    // With no own key named, no name matches, and every auth key is offered for registration.
    if (!ownKey.empty() && certifier == ownKey) {
      // An auth key this key pair made: it goes back to the person it was made for.
      if (ui.AskYesNo(Tr(TextId::AskMailAuthenticatedKey))) {
        CKeyCertification(this, ui, appFolder_).MailAuthKeys({path});
      }
    } else if (ui.AskYesNo(Tr(!ownKey.empty() && certified == ownKey
                                  ? TextId::AskRegisterKeyAuthenticatedByOther
                                  : TextId::AskRegisterAuthenticatedKey))) {
      RegisterKeyFile(path);
    }
  } else {
    std::error_code ec;
    const fs::path ownPublic = usecases::KeyFilesFromSettings(appFolder_).publicKey;
    // equivalent compares the files themselves; when it fails it returns false and the file is
    // treated as someone else's key.
    if (!ownPublic.empty() && fs::equivalent(path, ownPublic, ec)) {
      if (ui.AskYesNo(Tr(TextId::AskMailOwnPublicKeyForAuthentication))) {
        CKeyCertification(this, ui, appFolder_).RequestAuthentication(path, true);
      }
      if (ui.AskYesNo(Tr(TextId::AskRegisterWithService))) {
        // With an account the key's status is checked and the key registered through the
        // service; without one the service's registration page takes the key and the owner.
        if (HasServiceAccount(this)) {
          RunKeyStatusAndRegistration(this, ui, appFolder_);
        } else {
          RunPublicKeyRegistrationWindow(this, ui, appFolder_);
        }
      }
    } else if (ui.AskYesNo(Tr(TextId::AskRegisterOthersPublicKey))) {
      RegisterKeyFile(path);
    }
  }
  // done runs once every question in this path has been answered.
  if (done) done();
}

void CHalvernDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !jobs_->Busy()) event->acceptProposedAction();
}

void CHalvernDlg::dropEvent(QDropEvent* event) {
  std::vector<fs::path> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(PathOf(url.toLocalFile()));
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  // With ddSelfEncrypt set to 1, dropped files are encrypted for the own key at once instead of
  // joining the request list.
  if (store_.Values().ddSelfEncrypt == 1) {
    EncryptForSelf(paths, {});
  } else {
    AddRequests(paths);
  }
}

}  // namespace sorvane::gui
