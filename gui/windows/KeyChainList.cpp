/*
 * Shows and edits the recipient list of the selected key pair: a folder tree, the entries of the
 * open folder and a column of buttons. The constructor only builds widgets. Open creates the key
 * store session and the recipient list editor, and each operation returns early until the editor
 * exists. Every operation hands its work to the editor and then calls AfterChange, which reopens
 * the current folder and refills both trees from the key manager. Each row stores its key file
 * name, so selections survive a refill and map back to key manager indexes.
 */
#include "gui/windows/KeyChainList.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <ctime>
#include <map>
#include <optional>

#include "core/keystore/RecipientChoice.h"
#include "core/keystore/RecipientListEditor.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/KeyChainList_Add.h"
#include "gui/dialogs/KeyListSel.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/windows/KeyCertification.h"
#include "platform/SystemTime.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// Both roles are Qt::UserRole in column 0, but they are read from different trees, so they never
// meet in one item.
constexpr int kPathRole = Qt::UserRole;     // folder tree: the folder's path bytes
constexpr int kKeyFileRole = Qt::UserRole;  // entries: the key file name's bytes

// The order of these columns must match the header labels set in Retranslate; kColumnCount gives
// the number of columns.
enum Column {
  kColumnName,
  kColumnMail,
  kColumnKeyFile,
  kColumnUpdated,
  kColumnExpiry,
  kColumnLastUse,
  kColumnCount
};

// A time of a list column in the catalogue's strftime format.
QString TimeText(const SYSTEMTIME& time, TextId format) {
  // std::strftime returns 0 when the text does not fit in the 64 bytes, so an over-long result
  // shows as an empty cell.
  const std::tm fields = TmFromSystemTime(time);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, Tr(format), &fields);
  return FromUtf8(std::string(text, length));
}

QString Mnemonic(TextId id, char key) { return WithMnemonic(Text(id), QLatin1Char(key)); }

// Rows are mapped back to entries by this key file name, never by their position in the list.
std::string KeyFileNameOf(const QTreeWidgetItem* item) {
  return item->data(kColumnName, kKeyFileRole).toByteArray().toStdString();
}

}  // namespace

CKeyChainList::CKeyChainList(fs::path appFolder, QWidget* parent)
    : QDialog(parent), appFolder_(std::move(appFolder)) {
  setObjectName(QStringLiteral("keyChainList"));
  setAcceptDrops(true);
  ui_.SetWindow(this);
  resize(900, 480);

  auto* layout = new QHBoxLayout(this);
  folders_ = new QTreeWidget(this);
  folders_->setObjectName(QStringLiteral("folderTree"));
  folders_->setColumnCount(1);
  folders_->setHeaderHidden(true);
  folders_->setContextMenuPolicy(Qt::CustomContextMenu);
  folders_->setMaximumWidth(240);
  layout->addWidget(folders_);

  auto* centre = new QVBoxLayout;
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("listHeading"));
  entries_ = new QTreeWidget(this);
  entries_->setObjectName(QStringLiteral("entryList"));
  entries_->setColumnCount(kColumnCount);
  entries_->setRootIsDecorated(false);
  entries_->setUniformRowHeights(true);
  entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  entries_->setContextMenuPolicy(Qt::CustomContextMenu);
  entries_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  heading_->setBuddy(entries_);
  centre->addWidget(heading_);
  centre->addWidget(entries_, 1);
  layout->addLayout(centre, 1);

  auto* buttons = new QVBoxLayout;
  // Each button gets its text only in Retranslate; autoDefault is off so that a focused button
  // does not become the dialog's default for the Enter key.
  auto addButton = [&](QPushButton*& button, const char* name, void (CKeyChainList::*slot)()) {
    button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    buttons->addWidget(button);
  };
  addButton(register_, "registerButton", &CKeyChainList::Register);
  addButton(change_, "changeButton", &CKeyChainList::Change);
  addButton(move_, "moveButton", &CKeyChainList::Move);
  addButton(delete_, "deleteButton", &CKeyChainList::Delete);
  addButton(createFolder_, "createFolderButton", &CKeyChainList::CreateFolder);
  addButton(encryptButton_, "encryptButton", &CKeyChainList::Encrypt);
  authenticate_ = new QPushButton(this);
  authenticate_->setObjectName(QStringLiteral("authenticateButton"));
  authenticate_->setAutoDefault(false);
  // An empty path makes the certification run start with the key chooser instead of a given key.
  connect(authenticate_, &QPushButton::clicked, this, [this] { Authenticate(fs::path()); });
  buttons->addWidget(authenticate_);
  buttons->addStretch();
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("closeButton"));
  close_->setAutoDefault(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  // Stays disabled until SetEncryptStarter supplies a starter.
  encryptButton_->setEnabled(false);

  // The Delete key removes the selected entries, or in the folder tree the chosen folder.
  auto* deleteEntries = new QAction(entries_);
  deleteEntries->setShortcut(QKeySequence::Delete);
  // WidgetShortcut limits each Delete action to its own widget, so the same key deletes entries in
  // the list and a folder in the tree.
  deleteEntries->setShortcutContext(Qt::WidgetShortcut);
  entries_->addAction(deleteEntries);
  connect(deleteEntries, &QAction::triggered, this, &CKeyChainList::Delete);
  auto* deleteFolder = new QAction(folders_);
  deleteFolder->setShortcut(QKeySequence::Delete);
  deleteFolder->setShortcutContext(Qt::WidgetShortcut);
  folders_->addAction(deleteFolder);
  connect(deleteFolder, &QAction::triggered, this, &CKeyChainList::DeleteFolder);

  connect(folders_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // FillFolders clears the tree and sets its current item, which emits this signal; without the
    // filling_ guard that would call ShowFolder, which refills the tree again.
    if (filling_ || item == nullptr) return;
    ShowFolder(PathFromBytes(item->data(0, kPathRole).toByteArray()));
  });
  connect(entries_, &QTreeWidget::itemDoubleClicked, this, &CKeyChainList::Change);
  connect(entries_, &QWidget::customContextMenuRequested, this, &CKeyChainList::ShowEntryMenu);
  connect(folders_, &QWidget::customContextMenuRequested, this, &CKeyChainList::ShowFolderMenu);
  setTabOrder(folders_, entries_);
  // No session exists yet, so the heading shows an empty owner and the entry list stays empty
  // until Open.
  Retranslate();
}

CKeyChainList::~CKeyChainList() = default;

bool CKeyChainList::Open() {
  // The editor needs the open session's keys, and the lists are filled only after the key pair
  // passed its check; a false return from either step leaves the lists unfilled.
  session_ = std::make_unique<usecases::CKeyStoreSession>(ui_, appFolder_);
  if (session_->OpenSelected() != usecases::SessionStatus::Open) return false;
  editor_ = std::make_unique<CRecipientListEditor>(session_->Keys(), ui_);
  if (!editor_->CheckKeyPair()) return false;
  editor_->SetEntryDialog(CKeyChainList_Add::Asker(this));
  FillFolders();
  FillEntries();
  // Retranslate runs again so that the heading names the owner now known; it also refills the
  // entries.
  Retranslate();
  return true;
}

void CKeyChainList::SetEncryptStarter(EncryptStarter starter) {
  encrypt_ = std::move(starter);
  encryptButton_->setEnabled(static_cast<bool>(encrypt_));
}

fs::path CKeyChainList::CurrentFolder() const {
  // Without a session there is no folder, and an empty path is returned.
  return session_ ? session_->Keys().ListFolder() : fs::path();
}

void CKeyChainList::ShowFolder(const fs::path& folder) {
  if (!session_) return;
  // Both trees are refilled: the folder tree to mark the newly opened folder, and the entry list
  // to show its entries.
  session_->Keys().OpenFolder(folder);
  FillFolders();
  FillEntries();
}

void CKeyChainList::FillFolders() {
  if (!session_) return;
  CKeyManager& keys = session_->Keys();
  filling_ = true;
  folders_->clear();
  // Items are found by normalized path, so a folder goes under the item of its parent when that
  // parent was listed before it, and at the top level otherwise. Example: root, root/a and
  // root/a/b give root at the top, a under root and b under a.
  std::map<fs::path, QTreeWidgetItem*> items;
  const fs::path open = keys.ListFolder().lexically_normal();
  QTreeWidgetItem* current = nullptr;
  for (const fs::path& folder : keys.ListFoldersRecursive()) {
    const fs::path normal = folder.lexically_normal();
    const auto parent = items.find(normal.parent_path());
    auto* item =
        parent == items.end() ? new QTreeWidgetItem(folders_) : new QTreeWidgetItem(parent->second);
    item->setText(0, PathText(normal.filename()));
    item->setToolTip(0, PathText(normal));
    // The item keeps the path as listed, not the normalized one, for ShowFolder and DeleteFolder.
    item->setData(0, kPathRole, PathBytes(folder));
    items[normal] = item;
    if (normal == open) current = item;
  }
  folders_->expandAll();
  // setCurrentItem emits currentItemChanged, which filling_ still holds back at this point.
  if (current != nullptr) folders_->setCurrentItem(current);
  filling_ = false;
}

void CKeyChainList::FillEntries() {
  // The selection is saved by key file name before clearing and restored on the rows that still
  // exist after the refill.
  QSet<QByteArray> selected;
  for (const QTreeWidgetItem* item : entries_->selectedItems()) {
    selected.insert(item->data(kColumnName, kKeyFileRole).toByteArray());
  }
  entries_->clear();
  // Without a session the list is left empty and the saved selection is dropped.
  if (!session_) return;
  CKeyManager& keys = session_->Keys();
  for (int i = 0; i < keys.Count(); ++i) {
    auto* item = new QTreeWidgetItem(entries_);
    QString name = FromUtf8(keys.GetName(i));
    if (keys.IsSelfAuthKey(i)) {
      // The self entry keeps the name it was registered under in either language; it is
      // shown in the language of the window.
      const std::string stored = keys.GetName(i);
      if (stored == TheCatalogue().Text(TextId::SelfEntryName, Language::Japanese) ||
          stored == TheCatalogue().Text(TextId::SelfEntryName, Language::English)) {
        name = Text(TextId::SelfEntryName);
      }
      // The self entry carries a marker after its name in every language.
      name += QLatin1Char(' ') + Text(TextId::SelfEntryMark);
    }
    item->setText(kColumnName, name);
    item->setText(kColumnMail, FromUtf8(keys.GetMail(i)));
    item->setText(kColumnKeyFile, FromUtf8(keys.GetKeyFileName(i)));
    const SYSTEMTIME updated = keys.GetUpdateTime(i);
    const SYSTEMTIME expiry = keys.GetExpiry(i);
    const SYSTEMTIME lastUse = keys.GetLastUse(i);
    // A zero time means none was recorded: the update cell stays empty, and the other two cells
    // show the catalogue's no-expiry and never-used texts.
    item->setText(kColumnUpdated,
                  updated.IsZero() ? QString() : TimeText(updated, TextId::KeyDateTimeFormat));
    item->setText(kColumnExpiry, expiry.IsZero() ? Text(TextId::NoExpirySet)
                                                 : TimeText(expiry, TextId::KeyDateFormat));
    item->setText(kColumnLastUse, lastUse.IsZero() ? Text(TextId::NeverUsed)
                                                   : TimeText(lastUse, TextId::KeyDateTimeFormat));
    const QByteArray keyFile = QByteArray::fromStdString(keys.GetKeyFileName(i));
    item->setData(kColumnName, kKeyFileRole, keyFile);
    item->setSelected(selected.contains(keyFile));
  }
}

std::vector<int> CKeyChainList::SelectedIndexes() const {
  // Indexes come in row order; a row whose key file the key manager does not find (index below 0)
  // is skipped.
  std::vector<int> indexes;
  if (!session_) return indexes;
  for (int i = 0; i < entries_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = entries_->topLevelItem(i);
    if (!item->isSelected()) continue;
    const int index = session_->Keys().FindByKeyFileName(KeyFileNameOf(item));
    if (index >= 0) indexes.push_back(index);
  }
  return indexes;
}

void CKeyChainList::AfterChange() {
  if (!session_) return;
  // The editor leaves the folder it worked in open; the lists are read again from the disk.
  ShowFolder(CurrentFolder());
}

void CKeyChainList::Retranslate() {
  setWindowTitle(Text(TextId::KeyChainListTitle));
  std::string owner;
  // The heading names the owner, or the key name when no owner is stored; before Open it is empty.
  if (session_) {
    owner = session_->Keys().OwnerName();
    if (owner.empty()) owner = session_->Keys().KeyName();
  }
  heading_->setText(FromUtf8(TrFormat(TextId::KeyChainListHeading, owner.c_str())));
  folders_->setAccessibleName(Text(TextId::KeyChainListFolders));
  entries_->setAccessibleName(Text(TextId::KeyChainListEntries));
  entries_->setHeaderLabels({Text(TextId::ListColumnName), Text(TextId::ListColumnMail),
                             Text(TextId::ListColumnKeyFile), Text(TextId::ListColumnUpdated),
                             Text(TextId::ListColumnExpiry), Text(TextId::ListColumnLastUse)});
  register_->setText(Mnemonic(TextId::KeyChainListRegisterButton, 'R'));
  change_->setText(Mnemonic(TextId::EntryChangeButton, 'C'));
  // While entries are cut, the move button reads as paste; Move calls Retranslate to switch it.
  move_->setText(Mnemonic(
      cut_.empty() ? TextId::KeyChainListMoveButton : TextId::KeyChainListPasteButton, 'M'));
  delete_->setText(Mnemonic(TextId::KeyChainListDeleteButton, 'D'));
  createFolder_->setText(Mnemonic(TextId::KeyChainListCreateFolderButton, 'F'));
  encryptButton_->setText(Mnemonic(TextId::KeyChainListEncryptButton, 'E'));
  authenticate_->setText(Mnemonic(TextId::KeyChainListAuthenticateButton, 'A'));
  close_->setText(Text(TextId::KeyChainListCloseButton));
  // The columns with texts of the catalogue ("no expiry", "never used", "for myself").
  FillEntries();
}

void CKeyChainList::changeEvent(QEvent* event) {
  // A language change sets every text anew through Retranslate before the base class handles the
  // event.
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

// ------------------------------------------------------------------------------ operations

void CKeyChainList::Register() {
  if (!editor_) return;
  // The file chooser opens in the application folder; a cancelled choice registers nothing.
  FileChoice choice;
  choice.mode = FileChoice::Mode::OpenFile;
  choice.title = Tr(TextId::KeyChainListChooseKeyTitle);
  choice.filter = Tr(TextId::PublicKeyFilter);
  choice.suggested = appFolder_;
  const std::optional<fs::path> chosen = ui_.ChooseFile(choice);
  if (chosen) RegisterFiles({*chosen});
}

void CKeyChainList::RegisterFiles(const std::vector<fs::path>& files) {
  if (!editor_) return;
  // Each file is registered on its own, and the lists are refilled once after the last one.
  for (const fs::path& file : files) editor_->RegisterKeyFile(file);
  AfterChange();
}

void CKeyChainList::Change() {
  if (!editor_) return;
  const std::vector<int> indexes = SelectedIndexes();
  // The current row wins when it is selected, otherwise the first selected row; with nothing
  // selected the editor gets -1. Example: with the rows for keys x and y selected and focus on y,
  // y's entry is changed.
  int index = -1;
  if (!indexes.empty()) {
    const QTreeWidgetItem* current = entries_->currentItem();
    index = current != nullptr && current->isSelected()
                ? session_->Keys().FindByKeyFileName(KeyFileNameOf(current))
                : indexes.front();
  }
  editor_->ChangeEntry(index);
  AfterChange();
}

void CKeyChainList::Move() {
  if (!editor_) return;
  // Move works in two presses: the first cuts the selected key file names and remembers their
  // folder, and the next pastes them into the folder open at that time.
  if (cut_.empty()) {
    for (const int index : SelectedIndexes()) {
      cut_.push_back(session_->Keys().GetKeyFileName(index));
    }
    if (cut_.empty()) {
      // Nothing selected means nothing is cut, so the button keeps its move text.
      ui_.Warn(Tr(TextId::SelectEntryToMove));
      return;
    }
    cutFrom_ = CurrentFolder();
  } else {
    const fs::path target = CurrentFolder();
    editor_->MoveEntries(cut_, cutFrom_, target);
    // Pasting into the folder they came from is refused; the entries stay cut for another.
    if (target.lexically_normal() != cutFrom_.lexically_normal()) cut_.clear();
    AfterChange();
  }
  Retranslate();
}

void CKeyChainList::Delete() {
  if (!editor_) return;
  editor_->DeleteEntries(SelectedIndexes());
  AfterChange();
}

void CKeyChainList::DeleteFolder() {
  if (!editor_) return;
  const QTreeWidgetItem* item = folders_->currentItem();
  // A top-level folder, with no parent item, is refused, and so is the case of no current folder.
  if (item == nullptr || item->parent() == nullptr) {
    ui_.Warn(Tr(TextId::SelectFolderToDelete));
    return;
  }
  editor_->DeleteFolder(PathFromBytes(item->data(0, kPathRole).toByteArray()));
  AfterChange();
}

void CKeyChainList::CreateFolder() {
  if (!editor_) return;
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("createFolderDialog"));
  dialog.setWindowTitle(Text(TextId::KeyChainListCreateFolderTitle));
  dialog.setLabelText(Text(TextId::EnterFolderName));
  dialog.setOkButtonText(Text(TextId::ButtonOk));
  dialog.setCancelButtonText(Text(TextId::ButtonCancel));
  if (dialog.exec() != QDialog::Accepted) return;
  // The name is handed over as UTF-8 bytes; a cancelled dialog creates nothing.
  editor_->CreateFolder(dialog.textValue().toStdString());
  AfterChange();
}

void CKeyChainList::Encrypt() {
  // The encryption passes through four steps in turn: recipients, files, options, then the job.
  // Cancelling any of the dialogs ends it with nothing started.
  if (!editor_ || !encrypt_) return;
  CKeyManager& keys = session_->Keys();
  CRecipientChoice choice(keys, ui_);
  if (!choice.Open()) return;
  // The auth-key entries selected in the list are the first choice.
  for (const int index : SelectedIndexes()) {
    // Indexes at or above MemberCount are not preselected.
    if (index < keys.MemberCount()) choice.Add(index);
  }
  CKeyListSel recipients(keys, choice, this);
  if (recipients.exec() != QDialog::Accepted) return;

  QFileDialog chooser(this, Text(TextId::KeyChainListChooseFilesTitle));
  chooser.setObjectName(QStringLiteral("chooseFilesDialog"));
  chooser.setOption(QFileDialog::DontUseNativeDialog, true);
  chooser.setFileMode(QFileDialog::ExistingFiles);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  ListEncryption order;
  for (const QString& file : chooser.selectedFiles()) order.files.push_back(PathOf(file));

  // The list's own options: limit, history and deletion, for the recipients chosen.
  std::vector<EncryptCandidate> candidates;
  std::vector<int> ticked;
  // Every chosen recipient starts ticked; ticked holds each candidate's position, which is also
  // its position in choice.Chosen().
  for (const int index : choice.Chosen()) {
    ticked.push_back(static_cast<int>(candidates.size()));
    candidates.push_back({keys.GetName(index), keys.GetMail(index), true});
  }
  // The deletion option starts checked when the stored deleteCheck1 value is 1.
  CEncryptOptDlg options(candidates, order.files, session_->Store().Values().deleteCheck1 == 1,
                         this);
  options.Tick(ticked);
  if (options.exec() != QDialog::Accepted) return;
  order.choices = options.Choices();
  // The options dialog returns positions among the candidates, and these are mapped back to key
  // indexes. Example: Chosen() = {4, 7, 9} and picked {0, 2} give members {4, 9}.
  for (const size_t picked : order.choices.recipients) {
    order.members.push_back(choice.Chosen()[picked]);
  }
  order.listFolder = CurrentFolder();
  // The lists stay untouched while the job uses them.
  setEnabled(false);
  // The QPointer makes done do nothing if the window was destroyed before the job ended; otherwise
  // done re-enables the window and refills the lists.
  QPointer<CKeyChainList> self(this);
  encrypt_(order, [self] {
    if (!self) return;
    self->setEnabled(true);
    self->AfterChange();
  });
}

void CKeyChainList::Authenticate(const fs::path& first) {
  // The lists are refilled after the run whether or not an auth key was made.
  CKeyCertification(this, ui_, appFolder_).Run(first);
  AfterChange();
}

void CKeyChainList::ShowEntryMenu(const QPoint& where) {
  const QTreeWidgetItem* item = entries_->itemAt(where);
  // A menu opens only for a click on a row, and only with a session.
  if (item == nullptr || !session_) return;
  const int index = session_->Keys().FindByKeyFileName(KeyFileNameOf(item));
  const std::optional<UserData> entry = session_->Keys().GetEntry(index);
  if (!entry) return;
  // The key file path is taken before the menu runs, for whichever action is chosen.
  const fs::path keyFile = session_->Keys().GetKeyFilePath(index);
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("entryMenu"));
  QAction* make = nullptr;
  if (entry->IsAuthKey()) {
    make = menu.addAction(FromUtf8(TrFormat(TextId::MakeAuthKeyForEntry, entry->name.c_str())));
    make->setObjectName(QStringLiteral("makeAuthKeyForEntry"));
  }
  QAction* barcode = nullptr;
  if (barcode_) {
    barcode = menu.addAction(Text(TextId::QrFunctionsTitle));
    barcode->setObjectName(QStringLiteral("barcodeFunctions"));
  }
  // An entry that is not an auth key gets no menu at all when no barcode functions are set.
  if (menu.isEmpty()) return;
  QAction* chosen = menu.exec(entries_->viewport()->mapToGlobal(where));
  if (chosen == nullptr) return;
  if (chosen == make) {
    Authenticate(keyFile);
  } else if (chosen == barcode) {
    barcode_(keyFile);
  }
}

void CKeyChainList::ShowFolderMenu(const QPoint& where) {
  QTreeWidgetItem* item = folders_->itemAt(where);
  if (item == nullptr) return;
  // Making the clicked folder current lets DeleteFolder, which reads the current item, act on it.
  folders_->setCurrentItem(item);
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("folderMenu"));
  QAction* create = menu.addAction(Text(TextId::KeyChainListCreateFolderButton));
  QAction* remove = menu.addAction(Text(TextId::KeyChainListDeleteFolder));
  // Removal is offered only below the top level, matching the refusal in DeleteFolder.
  remove->setEnabled(item->parent() != nullptr);
  QAction* chosen = menu.exec(folders_->viewport()->mapToGlobal(where));
  if (chosen == create) CreateFolder();
  if (chosen == remove) DeleteFolder();
}

void CKeyChainList::dragEnterEvent(QDragEnterEvent* event) {
  // Drops are offered only for URL lists, once the editor exists and while the window is enabled,
  // so not during an encryption job.
  if (editor_ && event->mimeData()->hasUrls() && isEnabled()) event->acceptProposedAction();
}

void CKeyChainList::dropEvent(QDropEvent* event) {
  std::vector<fs::path> files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files are kept; a drop with none is left unaccepted and registers nothing.
    if (url.isLocalFile()) files.push_back(PathOf(url.toLocalFile()));
  }
  if (files.empty()) return;
  event->acceptProposedAction();
  RegisterFiles(files);
}

}  // namespace sorvane::gui
