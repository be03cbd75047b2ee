/*
 * Lets the user pick one public key from a folder for authentication, with the auth history beside
 * it. FillKeys stores each candidate's file name, own-key flag and history flag as item data only.
 * Retranslate turns that data into the visible texts, so every refill must be followed by
 * Retranslate, as the constructor and ShowFolder do. FillHistory reads the history file once.
 * accept checks that exactly one key is selected and keeps its full path in chosen_.
 */
#include "gui/dialogs/KeyChain.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <ctime>
#include <utility>
#include <vector>

#include "core/keystore/AuthManager.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/KeyManager.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/ProblemBox.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// The candidate roles all sit on column 0 of the key list; kNoExpiryRole has the same value as
// kFileRole but is only read from column 2 of the history list.
constexpr int kFileRole = Qt::UserRole;       // candidates: the file name's bytes
constexpr int kOwnRole = Qt::UserRole + 1;    // candidates: the own public key
constexpr int kKnownRole = Qt::UserRole + 2;  // candidates: the history knows it
constexpr int kNoExpiryRole = Qt::UserRole;   // history: the auth key has no expiry

QString DateText(const SYSTEMTIME& time) {
  // A zeroed time means no expiry and gets the catalogue's text for that instead of a date.
  if (time.IsZero()) return Text(TextId::NoExpirySet);
  const std::tm fields = TmFromSystemTime(time);
  char text[32];
  // The format string comes from the catalogue, so dates follow the language in use when they are
  // formatted; strftime returns 0 when the result does not fit the 32 bytes, which yields an empty
  // text.
  const size_t length = std::strftime(text, sizeof text, Tr(TextId::KeyDateFormat), &fields);
  return FromUtf8(std::string(text, length));
}

QTreeWidget* MakeList(QWidget* parent, const QString& name, std::initializer_list<int> widths) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setColumnCount(static_cast<int>(widths.size()));
  list->setRootIsDecorated(false);
  // The last column does not stretch, so the fixed widths below are kept as set; for example the
  // key list gets 250 and 100 pixels.
  list->header()->setStretchLastSection(false);
  int column = 0;
  for (const int width : widths) list->setColumnWidth(column++, width);
  return list;
}

}  // namespace

CKeyChain::CKeyChain(const CKeyAuthenticator& authenticator, const CKeyManager& keys,
                     fs::path folder, QWidget* parent)
    : QDialog(parent), authenticator_(authenticator), keys_(keys), folder_(std::move(folder)) {
  setObjectName(QStringLiteral("keyChain"));
  resize(760, 400);
  auto* layout = new QVBoxLayout(this);
  intro_ = new QLabel(this);
  intro_->setObjectName(QStringLiteral("keyChainIntro"));
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("keyChainPrompt"));
  prompt_->setWordWrap(true);
  layout->addWidget(intro_);
  layout->addWidget(prompt_);

  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("keyChainFolder"));
  candidates_ = MakeList(this, QStringLiteral("publicKeyList"), {250, 100});
  // Several rows can be selected, but accept refuses more than one with its own message.
  candidates_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  prompt_->setBuddy(candidates_);
  left->addWidget(folderLabel_);
  left->addWidget(candidates_, 1);
  auto* right = new QVBoxLayout;
  historyLabel_ = new QLabel(this);
  historyLabel_->setObjectName(QStringLiteral("historyLabel"));
  history_ = MakeList(this, QStringLiteral("historyList"), {100, 200, 100});
  history_->setSelectionMode(QAbstractItemView::NoSelection);
  historyLabel_->setBuddy(history_);
  right->addWidget(historyLabel_);
  right->addWidget(history_, 1);
  lists->addLayout(left, 1);
  lists->addLayout(right, 1);
  layout->addLayout(lists, 1);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("buttons"));
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setDefault(true);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  changeFolder_ = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
  changeFolder_->setObjectName(QStringLiteral("changeFolderButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(changeFolder_, &QPushButton::clicked, this, &CKeyChain::ChangeFolder);
  // A double click goes through accept, so it gets the same selection checks as OK.
  connect(candidates_, &QTreeWidget::itemDoubleClicked, this, &CKeyChain::accept);
  layout->addWidget(buttons);

  FillHistory();
  FillKeys();
  Retranslate();
}

void CKeyChain::ShowFolder(const fs::path& folder) {
  folder_ = folder;
  FillKeys();
  Retranslate();
}

void CKeyChain::FillKeys() {
  candidates_->clear();
  for (const AuthCandidate& candidate : authenticator_.Candidates(folder_)) {
    auto* item = new QTreeWidgetItem(candidates_);
    // The file name is stored as raw bytes so that accept can turn it back into the same path.
    item->setData(0, kFileRole, QByteArray::fromStdString(candidate.fileName));
    item->setData(0, kOwnRole, candidate.ownPublicKey);
    item->setData(0, kKnownRole, candidate.authenticated);
  }
  // The first key is made current, and with it selected, so OK works at once.
  if (candidates_->topLevelItemCount() > 0)
    candidates_->setCurrentItem(candidates_->topLevelItem(0));
}

void CKeyChain::FillHistory() {
  history_->clear();
  CAuthManager history;
  const fs::path file = keys_.AuthHistoryPath();
  // A key store without a history path leaves the list empty.
  if (file.empty()) return;
  history.Load(file);
  const std::vector<CAuthManager::AuthHistoryData>& records = history.Records();
  // Newest first.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    auto* item = new QTreeWidgetItem(history_);
    item->setText(0, DateText(it->time));
    item->setText(1, FromUtf8(it->fileName));
    item->setText(2, DateText(it->expiry));
    // The flag lets Retranslate replace just the no-expiry text in a new language; real dates stay
    // as formatted here.
    item->setData(2, kNoExpiryRole, it->expiry.IsZero());
  }
}

void CKeyChain::ChangeFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, Text(TextId::KeyChainChangeFolderButton), PathText(folder_),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // An empty string means the folder dialog was cancelled, and the shown folder stays.
  if (!folder.isEmpty()) ShowFolder(PathOf(folder));
}

void CKeyChain::accept() {
  const QList<QTreeWidgetItem*> selected = candidates_->selectedItems();
  if (selected.isEmpty()) {
    ShowProblem(this, Text(TextId::KeyChainSelectPublicKey));
    return;
  }
  if (selected.size() > 1) {
    ShowProblem(this, Text(TextId::KeyChainSelectOnlyOne));
    return;
  }
  // The stored bytes of the single selected row, appended to the folder shown now, make the chosen
  // path.
  chosen_ = folder_ / selected.front()->data(0, kFileRole).toByteArray().toStdString();
  QDialog::accept();
}

void CKeyChain::Retranslate() {
  setWindowTitle(Text(TextId::KeyChainTitle));
  intro_->setText(Text(TextId::KeyChainIntro));
  prompt_->setText(WithMnemonic(Text(TextId::KeyChainPrompt), QLatin1Char('K')));
  folderLabel_->setText(PathText(folder_));
  candidates_->setHeaderLabels(
      {Text(TextId::KeyChainColumnFile), Text(TextId::KeyChainColumnHistory)});
  candidates_->setAccessibleName(Text(TextId::KeyChainColumnFile));
  for (int i = 0; i < candidates_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = candidates_->topLevelItem(i);
    // The own public key is shown under a catalogue name instead of its file name.
    item->setText(0, item->data(0, kOwnRole).toBool()
                         ? Text(TextId::KeyChainOwnPublicKey)
                         : FromUtf8(item->data(0, kFileRole).toByteArray().toStdString()));
    item->setText(1, Text(item->data(0, kKnownRole).toBool() ? TextId::KeyChainHistoryYes
                                                             : TextId::KeyChainHistoryNo));
  }
  historyLabel_->setText(WithMnemonic(Text(TextId::KeyChainHistoryTitle), QLatin1Char('H')));
  history_->setHeaderLabels({Text(TextId::KeyChainColumnDate), Text(TextId::KeyChainColumnAuthKey),
                             Text(TextId::KeyChainColumnExpiry)});
  for (int i = 0; i < history_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = history_->topLevelItem(i);
    if (item->data(2, kNoExpiryRole).toBool()) item->setText(2, Text(TextId::NoExpirySet));
  }
  ok_->setText(Text(TextId::KeyChainOkButton));
  cancel_->setText(Text(TextId::KeyChainCancelButton));
  changeFolder_->setText(WithMnemonic(Text(TextId::KeyChainChangeFolderButton), QLatin1Char('F')));
}

void CKeyChain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
