/*
 * Lets the user pick one or more container files from a three-column list of file, folder and
 * modification time. Each entry has a tick box in the file column; an add button opens a file
 * dialog, and OK/Cancel buttons close the window. Every path enters through AddContainers, which
 * skips names without the ".zqf" extension, paths that are not regular files and paths already
 * listed, and stores the full path as bytes in the item. accept gathers the ticked paths into
 * chosen_ in list order and refuses to close when none is ticked.
 */
#include "gui/dialogs/ZqfSelectDlg.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <system_error>

#include "core/container/HistoryView.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/dialogs/ProblemBox.h"
#include "platform/SystemTime.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

enum Column { kColumnFile, kColumnFolder, kColumnModified, kColumnCount };
// Item data role in the file column that holds the path bytes; the duplicate check and accept both
// read the path back from here.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

bool IsContainerName(const fs::path& path) {
  // The extension is lowercased before comparing, so "a.ZQF" matches, while "a.zqf.bak", whose
  // extension is ".bak", does not.
  return QString::fromStdString(path.extension().string()).toLower() == QStringLiteral(".zqf");
}

CZqfSelectDlg::CZqfSelectDlg(TextId title, const std::vector<fs::path>& paths, QWidget* parent)
    : QDialog(parent),
      title_(title),
      listLabel_(new QLabel(this)),
      list_(new QTreeWidget(this)),
      add_(new QPushButton(this)),
      buttons_(new COkCancelButtons(this)) {
  setObjectName(QStringLiteral("zqfSelectDlg"));
  listLabel_->setObjectName(QStringLiteral("containerListLabel"));
  list_->setObjectName(QStringLiteral("containerList"));
  list_->setColumnCount(kColumnCount);
  list_->setRootIsDecorated(false);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  listLabel_->setBuddy(list_);
  add_->setObjectName(QStringLiteral("addContainers"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(listLabel_);
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  row->addWidget(add_);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(buttons_);
  connect(add_, &QPushButton::clicked, this, &CZqfSelectDlg::ChooseFilesToAdd);
  AddContainers(paths);
  resize(640, 360);
  Retranslate();
}

void CZqfSelectDlg::AddContainers(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    std::error_code ec;
    // The error_code overload keeps is_regular_file from throwing; a path that cannot be examined
    // counts as not a regular file and is skipped.
    if (!IsContainerName(path) || !fs::is_regular_file(path, ec)) continue;
    const QByteArray bytes = PathBytes(path);
    bool listed = false;
    // The duplicate check compares path bytes exactly, so a relative and an absolute spelling of
    // the same file are both listed.
    for (int i = 0; i < list_->topLevelItemCount() && !listed; ++i) {
      listed = list_->topLevelItem(i)->data(kColumnFile, kPathRole).toByteArray() == bytes;
    }
    if (listed) continue;
    auto* item = new QTreeWidgetItem(list_);
    item->setText(kColumnFile, PathText(path.filename()));
    item->setText(kColumnFolder, PathText(path.parent_path()));
    const QFileInfo info(PathText(path));
    const SYSTEMTIME modified =
        SystemTimeFromTimeT(static_cast<std::time_t>(info.lastModified().toSecsSinceEpoch()));
    item->setText(kColumnModified, FromUtf8(SelectorTimeText(modified)));
    item->setData(kColumnFile, kPathRole, bytes);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // New entries start ticked, so files added later are chosen unless the user unticks them.
    item->setCheckState(kColumnFile, Qt::Checked);
  }
  // An existing current item is kept; only a call that finds no current item and at least one
  // entry selects row 0.
  if (list_->currentItem() == nullptr && list_->topLevelItemCount() > 0) {
    list_->setCurrentItem(list_->topLevelItem(0));
  }
}

void CZqfSelectDlg::Retranslate() {
  setWindowTitle(Text(title_));
  listLabel_->setText(WithMnemonic(Text(TextId::ViewWinSelectList), QLatin1Char('E')));
  list_->setHeaderLabels({Text(TextId::ViewWinColumnFile), Text(TextId::ViewWinColumnFolder),
                          Text(TextId::ViewWinColumnModified)});
  add_->setText(WithMnemonic(Text(TextId::ViewWinAddFiles), QLatin1Char('A')));
  buttons_->Retranslate();
}

void CZqfSelectDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CZqfSelectDlg::ChooseFilesToAdd() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, Text(TextId::ViewWinAddFiles), QString(), Text(TextId::FilterContainers), nullptr,
      QFileDialog::DontUseNativeDialog);
  std::vector<fs::path> paths;
  for (const QString& file : files) paths.push_back(PathOf(file));
  AddContainers(paths);
}

void CZqfSelectDlg::accept() {
  std::vector<fs::path> chosen;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->checkState(kColumnFile) == Qt::Checked) {
      chosen.push_back(PathFromBytes(item->data(kColumnFile, kPathRole).toByteArray()));
    }
  }
  // With nothing ticked, the message is shown, chosen_ keeps its earlier value and the window
  // stays open.
  if (chosen.empty()) {
    ShowProblem(this, Text(TextId::ViewWinNoContainerChosen));
    return;
  }
  chosen_ = std::move(chosen);
  QDialog::accept();
}

}  // namespace sorvane::gui
