/*
 * Lets the user pick the addressees that a set of containers is forwarded to. The top list shows
 * each container's file, folder and modification time, read-only. The lower list shows the
 * CTransferChoice candidates, each with a tick box set from IsChosen. accept copies every tick
 * state back into the choice with Choose or Drop, then asks the choice to Confirm; only a
 * non-empty result is kept in chosen_ and closes the window. The choice is held by reference and
 * is changed by accept even when the window stays open.
 */
#include "gui/dialogs/ZqfTransferDlg.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/container/HistoryView.h"
#include "core/container/TransferChoice.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "platform/SystemTime.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CZqfTransferDlg::CZqfTransferDlg(const std::vector<fs::path>& containers, CTransferChoice& choice,
                                 QWidget* parent)
    : QDialog(parent),
      choice_(choice),
      filesLabel_(new QLabel(this)),
      files_(new QTreeWidget(this)),
      addresseesLabel_(new QLabel(this)),
      addressees_(new QTreeWidget(this)),
      chooseAll_(new QPushButton(this)),
      send_(new QPushButton(this)),
      cancel_(new QPushButton(this)) {
  setObjectName(QStringLiteral("zqfTransferDlg"));
  filesLabel_->setObjectName(QStringLiteral("transferFilesLabel"));
  files_->setObjectName(QStringLiteral("transferFiles"));
  files_->setColumnCount(3);
  files_->setRootIsDecorated(false);
  files_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  filesLabel_->setBuddy(files_);
  // Containers are shown as given, with no extension filter and no duplicate check, unlike the
  // selector.
  for (const fs::path& container : containers) {
    auto* item = new QTreeWidgetItem(files_);
    item->setText(0, PathText(container.filename()));
    item->setText(1, PathText(container.parent_path()));
    const QFileInfo info(PathText(container));
    // The modification time is read through QFileInfo in seconds since the epoch, converted to a
    // SYSTEMTIME and formatted by TransferSelectorTimeText.
    item->setText(2, FromUtf8(TransferSelectorTimeText(SystemTimeFromTimeT(
                         static_cast<std::time_t>(info.lastModified().toSecsSinceEpoch())))));
  }
  addresseesLabel_->setObjectName(QStringLiteral("transferAddresseesLabel"));
  addressees_->setObjectName(QStringLiteral("transferAddressees"));
  addressees_->setColumnCount(1);
  addressees_->setRootIsDecorated(false);
  addresseesLabel_->setBuddy(addressees_);
  // Row i stands for candidate i; accept relies on this index match when it writes the ticks back.
  for (size_t i = 0; i < choice_.Candidates().size(); ++i) {
    auto* item = new QTreeWidgetItem(addressees_);
    item->setText(0, FromUtf8(choice_.Candidates()[i]));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, choice_.IsChosen(i) ? Qt::Checked : Qt::Unchecked);
  }
  if (addressees_->topLevelItemCount() > 0) {
    addressees_->setCurrentItem(addressees_->topLevelItem(0));
  }
  chooseAll_->setObjectName(QStringLiteral("chooseAll"));
  send_->setObjectName(QStringLiteral("sendButton"));
  send_->setDefault(true);
  cancel_->setObjectName(QStringLiteral("cancelButton"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filesLabel_);
  layout->addWidget(files_);
  layout->addWidget(addresseesLabel_);
  layout->addWidget(addressees_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chooseAll_);
  buttons->addStretch();
  buttons->addWidget(send_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // Ticks every row in the list only; the choice itself is updated when the user confirms.
  connect(chooseAll_, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < addressees_->topLevelItemCount(); ++i) {
      addressees_->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
  });
  // Send goes through the overridden accept so that the choice checks the selection; Cancel
  // rejects without touching the choice.
  connect(send_, &QPushButton::clicked, this, &CZqfTransferDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 420);
  Retranslate();
}

void CZqfTransferDlg::Retranslate() {
  setWindowTitle(Text(TextId::ViewWinTransferTitle));
  filesLabel_->setText(WithMnemonic(Text(TextId::ViewWinTransferFiles), QLatin1Char('F')));
  files_->setHeaderLabels({Text(TextId::ViewWinColumnFile), Text(TextId::ViewWinColumnFolder),
                           Text(TextId::ViewWinColumnModified)});
  addresseesLabel_->setText(
      WithMnemonic(Text(TextId::ViewWinTransferAddressees), QLatin1Char('D')));
  addressees_->setHeaderLabels({Text(TextId::ViewColumnMail)});
  chooseAll_->setText(WithMnemonic(Text(TextId::ViewWinChooseAll), QLatin1Char('A')));
  send_->setText(WithMnemonic(Text(TextId::ViewWinTransferSend), QLatin1Char('S')));
  cancel_->setText(WithMnemonic(Text(TextId::ButtonCancel), QLatin1Char('C')));
}

void CZqfTransferDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CZqfTransferDlg::accept() {
  // Every row is written back, ticked or not, so the choice matches the list exactly before
  // Confirm.
  for (int i = 0; i < addressees_->topLevelItemCount(); ++i) {
    const size_t candidate = static_cast<size_t>(i);
    if (addressees_->topLevelItem(i)->checkState(0) == Qt::Checked) {
      choice_.Choose(candidate);
    } else {
      choice_.Drop(candidate);
    }
  }
  // An empty choice is refused by the choice itself, which says so; the dialog stays open.
  std::vector<std::string> chosen = choice_.Confirm();
  // chosen_ keeps its earlier value when Confirm returns an empty list.
  if (chosen.empty()) return;
  chosen_ = std::move(chosen);
  QDialog::accept();
}

}  // namespace sorvane::gui
