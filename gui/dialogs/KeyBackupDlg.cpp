/*
 * Shows the backup settings and files, and runs the backup operations through a CJobRunner owned
 * by the dialog. Refresh loads the settings with a quiet interface, stores the four values it
 * finds and calls Retranslate, which draws them into the labels with their present or absent
 * state. Each button starts one operation as a job that loads the setup again with the job's own
 * interface. The Started and Finished signals lock and unlock the buttons, and Finished calls
 * Refresh so the rows show what the operation left.
 */
#include "gui/dialogs/KeyBackupDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/KeyRepairDlg.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "platform/PathQueries.h"
#include "usecases/KeyBackupRun.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// A label that names the value beside it, and the value, selectable from the keyboard.
QLabel* AddRow(QWidget* parent, QGridLayout* grid, const char* name, QLabel*& value) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
  value = new QLabel(parent);
  value->setObjectName(QString::fromLatin1(name));
  value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Strong focus lets Tab reach the value, lets its text be selected from the keyboard, and gives
  // the label's buddy shortcut a target.
  value->setFocusPolicy(Qt::StrongFocus);
  label->setBuddy(value);
  // Each call appends a new row below those already in the grid, so the order of the AddRow calls
  // is the order on screen.
  const int row = grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(value, row, 1);
  return label;
}

}  // namespace

CKeyBackupDlg::CKeyBackupDlg(fs::path appFolder, std::function<void()> showReadMe, QWidget* parent)
    : QDialog(parent),
      appFolder_(std::move(appFolder)),
      showReadMe_(std::move(showReadMe)),
      jobs_(new CJobRunner(this)) {
  setObjectName(QStringLiteral("keyBackupWindow"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("backupText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);

  auto* grid = new QGridLayout();
  privateKeyLabel_ = AddRow(this, grid, "privateKeyFile", privateKeyValue_);
  folderLabel_ = AddRow(this, grid, "programFolder", folderValue_);
  userHalfLabel_ = AddRow(this, grid, "userHalfFile", userHalfValue_);
  makerHalfLabel_ = AddRow(this, grid, "makerHalfFile", makerHalfValue_);
  mailboxLabel_ = AddRow(this, grid, "recoveryMailbox", mailboxValue_);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  auto* actions = new QHBoxLayout();
  create_ = new QPushButton(this);
  create_->setObjectName(QStringLiteral("createBackup"));
  create_->setDefault(true);
  send_ = new QPushButton(this);
  send_->setObjectName(QStringLiteral("sendMakerHalf"));
  repair_ = new QPushButton(this);
  repair_->setObjectName(QStringLiteral("requestRepair"));
  repairWindow_ = new QPushButton(this);
  repairWindow_->setObjectName(QStringLiteral("openRepairWindow"));
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("closeButton"));
  for (QPushButton* button : {create_, send_, repair_, repairWindow_}) actions->addWidget(button);
  actions->addStretch();
  actions->addWidget(close_);
  layout->addLayout(actions);

  connect(create_, &QPushButton::clicked, this, [this] { Start(Operation::Create); });
  connect(send_, &QPushButton::clicked, this, [this] { Start(Operation::SendMakerHalf); });
  connect(repair_, &QPushButton::clicked, this, [this] { Start(Operation::RequestRepair); });
  connect(repairWindow_, &QPushButton::clicked, this, &CKeyBackupDlg::OpenRepairWindow);
  connect(close_, &QPushButton::clicked, this, &CKeyBackupDlg::reject);
  // One operation at a time; the window shows the files as the operation left them.
  connect(jobs_, &CJobRunner::Started, this, [this] {
    for (QPushButton* button : {create_, send_, repair_, repairWindow_, close_}) {
      button->setEnabled(false);
    }
  });
  connect(jobs_, &CJobRunner::Finished, this, [this] {
    // send_ is left out here: Refresh below enables it only when a maker's half file exists.
    for (QPushButton* button : {create_, repair_, repairWindow_, close_}) button->setEnabled(true);
    Refresh();
  });

  setTabOrder(create_, send_);
  setTabOrder(send_, repair_);
  setTabOrder(repair_, repairWindow_);
  setTabOrder(repairWindow_, close_);
  Refresh();
  // The width is set to 640 while the height follows the filled-in rows.
  resize(640, sizeHint().height());
}

CKeyBackupDlg::~CKeyBackupDlg() = default;

void CKeyBackupDlg::Refresh() {
  privateKey_.clear();
  userHalf_.clear();
  makerHalf_.clear();
  mailbox_.clear();
  // Loading with the quiet interface keeps Refresh from asking questions; when the setup is not
  // Ready, all four values stay empty and show as not set.
  CQuietUserInterface quiet;
  usecases::CKeyBackupRun run(quiet, appFolder_);
  if (run.Load() == usecases::CKeyBackupRun::Status::Ready) {
    privateKey_ = run.Setup().privateKeyFile;
    userHalf_ = run.Paths().userHalf;
    makerHalf_ = run.Paths().makerHalf;
    mailbox_ = run.Setup().recoveryMailbox;
  }
  // A kept maker's half is what there is to send.
  send_->setEnabled(!jobs_->Busy() && !makerHalf_.empty() && PathExists(makerHalf_));
  Retranslate();
}

void CKeyBackupDlg::ShowFile(QLabel* label, const fs::path& file) const {
  if (file.empty()) {
    label->setText(Text(TextId::KeyBackupNotSet));
    return;
  }
  const std::string name = file.string();
  // An existing file and a missing one get different catalogue texts, each with the full path
  // filled in.
  label->setText(FromUtf8(
      TrFormat(PathExists(file) ? TextId::KeyBackupFilePresent : TextId::KeyBackupFileAbsent,
               name.c_str())));
}

void CKeyBackupDlg::Retranslate() {
  setWindowTitle(Text(TextId::KeyBackupWindowTitle));
  text_->setText(Text(TextId::KeyBackupWindowText));
  // Each row pairs a label with its value label; the value's accessible name is the plain
  // catalogue text, without the mnemonic.
  const struct {
    QLabel* label;
    QLabel* value;
    TextId text;
    char key;
  } rows[] = {
      {privateKeyLabel_, privateKeyValue_, TextId::KeyBackupLabelPrivateKey, 'K'},
      {folderLabel_, folderValue_, TextId::KeyBackupLabelFolder, 'P'},
      {userHalfLabel_, userHalfValue_, TextId::KeyBackupLabelUserHalf, 'U'},
      {makerHalfLabel_, makerHalfValue_, TextId::KeyBackupLabelMakerHalf, 'Q'},
      {mailboxLabel_, mailboxValue_, TextId::KeyBackupLabelMailbox, 'T'},
  };
  for (const auto& row : rows) {
    row.label->setText(WithMnemonic(Text(row.text), QLatin1Char(row.key)));
    row.value->setAccessibleName(Text(row.text));
  }
  ShowFile(privateKeyValue_, privateKey_);
  // The program folder is shown as a plain path, with no check whether it exists.
  folderValue_->setText(appFolder_.empty() ? Text(TextId::KeyBackupNotSet) : PathText(appFolder_));
  ShowFile(userHalfValue_, userHalf_);
  ShowFile(makerHalfValue_, makerHalf_);
  mailboxValue_->setText(mailbox_.empty() ? Text(TextId::KeyBackupNotSet) : FromUtf8(mailbox_));
  create_->setText(Text(TextId::KeyBackupButtonCreate));
  send_->setText(Text(TextId::KeyBackupButtonSend));
  repair_->setText(Text(TextId::KeyBackupButtonRepair));
  repairWindow_->setText(Text(TextId::KeyBackupButtonRepairWindow));
  close_->setText(Text(TextId::QrViewClose));
}

void CKeyBackupDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CKeyBackupDlg::reject() {
  // Escape, which QDialog routes to reject, is ignored while a job runs.
  if (jobs_->Busy()) return;
  QDialog::reject();
}

void CKeyBackupDlg::Start(Operation operation) {
  const fs::path appFolder = appFolder_;
  // The job captures only a copy of the folder and the operation, and loads the setup afresh with
  // the job's interface; if it is not Ready, the job ends without doing anything.
  jobs_->Start([appFolder, operation](IUserInterface& ui) {
    usecases::CKeyBackupRun run(ui, appFolder);
    if (run.Load() != usecases::CKeyBackupRun::Status::Ready) return;
    switch (operation) {
      case Operation::Create:
        run.Create();
        break;
      case Operation::SendMakerHalf:
        run.SendMakerHalf(fs::path());
        break;
      case Operation::RequestRepair:
        run.RequestRepair();
        break;
    }
  });
}

void CKeyBackupDlg::OpenRepairWindow() {
  // Modal; the repair window gets the same folder and the showReadMe callback that was passed to
  // this dialog.
  CKeyRepairDlg repair(appFolder_, showReadMe_, this);
  repair.exec();
}

}  // namespace sorvane::gui
