/*
 * Shows the history of one container at a time, out of a list handed in whole: a combo box picks
 * the container, a read-only field shows its limit text and a four-column table lists its history
 * rows. Changing the combo choice calls FillCurrent, which rebuilds the field and the table from
 * containers_. Retranslate also ends with FillCurrent because the limit text and the operation
 * names are built in the current language. The addressees button opens a modal
 * CZqfAddresseeViewDlg for the chosen container.
 */
#include "gui/dialogs/ZqfHistoryViewDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/container/HistoryBlock.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/ZqfAddresseeViewDlg.h"

namespace sorvane::gui {

namespace {

// Column indices of the history table; kColumnCount comes last, so it equals the number of columns
// passed to setColumnCount.
enum Column { kColumnTime, kColumnOperation, kColumnName, kColumnMail, kColumnCount };

}  // namespace

CZqfHistoryViewDlg::CZqfHistoryViewDlg(std::vector<ContainerHistory> containers, QWidget* parent)
    : QDialog(parent),
      containers_(std::move(containers)),
      containerLabel_(new QLabel(this)),
      containerChoice_(new QComboBox(this)),
      limitLabel_(new QLabel(this)),
      limitField_(new QLineEdit(this)),
      historyLabel_(new QLabel(this)),
      history_(new QTreeWidget(this)),
      addressees_(new QPushButton(this)),
      close_(new QPushButton(this)) {
  setObjectName(QStringLiteral("zqfHistoryViewDlg"));
  containerLabel_->setObjectName(QStringLiteral("containerLabel"));
  containerChoice_->setObjectName(QStringLiteral("containerChoice"));
  // Entries are added in vector order, so combo index i stands for containers_[i], which
  // FillCurrent and ShowAddressees rely on.
  for (const ContainerHistory& container : containers_) {
    containerChoice_->addItem(PathText(container.path.filename()));
  }
  containerLabel_->setBuddy(containerChoice_);
  limitLabel_->setObjectName(QStringLiteral("limitLabel"));
  limitField_->setObjectName(QStringLiteral("limitField"));
  limitField_->setReadOnly(true);
  limitLabel_->setBuddy(limitField_);
  historyLabel_->setObjectName(QStringLiteral("historyLabel"));
  history_->setObjectName(QStringLiteral("historyList"));
  history_->setColumnCount(kColumnCount);
  history_->setRootIsDecorated(false);
  history_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  historyLabel_->setBuddy(history_);
  addressees_->setObjectName(QStringLiteral("addresseesButton"));
  close_->setObjectName(QStringLiteral("closeButton"));
  close_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  fields->addRow(containerLabel_, containerChoice_);
  fields->addRow(limitLabel_, limitField_);
  layout->addLayout(fields);
  layout->addWidget(historyLabel_);
  layout->addWidget(history_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addressees_);
  buttons->addStretch();
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  // This connection is made after the combo box is filled, so adding the first entry (which makes
  // it current) does not call FillCurrent; the first fill comes from Retranslate at the end of the
  // constructor.
  connect(containerChoice_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &CZqfHistoryViewDlg::FillCurrent);
  connect(addressees_, &QPushButton::clicked, this, &CZqfHistoryViewDlg::ShowAddressees);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  resize(720, 400);
  Retranslate();
}

// Goes through the combo box so that its change signal refills the table; setting the index that
// is already current emits no change and refills nothing.
void CZqfHistoryViewDlg::ShowContainer(int index) { containerChoice_->setCurrentIndex(index); }

void CZqfHistoryViewDlg::FillCurrent() {
  // Clearing first means that an index out of range, such as -1 with an empty list, leaves both
  // the field and the table empty.
  history_->clear();
  limitField_->clear();
  const int index = containerChoice_->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= containers_.size()) return;
  const ContainerHistory& container = containers_[static_cast<size_t>(index)];
  // The texts of the current language: the limit field and the operations are made here.
  limitField_->setText(FromUtf8(
      LimitFieldText(container.limit.seconds, container.limit.created, container.limit.base)));
  for (const HistoryRow& row : container.rows) {
    auto* item = new QTreeWidgetItem(history_);
    item->setText(kColumnTime, FromUtf8(HistoryRowTimeText(row.time)));
    item->setText(kColumnOperation, Text(HistoryOperationText(row.code)));
    item->setText(kColumnName, FromUtf8(row.name));
    item->setText(kColumnMail, FromUtf8(row.mail));
  }
  // Makes the first row current; a container with no history rows leaves nothing selected.
  if (history_->topLevelItemCount() > 0) history_->setCurrentItem(history_->topLevelItem(0));
}

void CZqfHistoryViewDlg::ShowAddressees() {
  const int index = containerChoice_->currentIndex();
  // Same range check as FillCurrent: with no containers the button does nothing.
  if (index < 0 || static_cast<size_t>(index) >= containers_.size()) return;
  const ContainerHistory& container = containers_[static_cast<size_t>(index)];
  // exec blocks until the addressee view closes; the view lives on the stack and is destroyed on
  // return.
  CZqfAddresseeViewDlg view(container.path, container.addressees, this);
  view.exec();
}

void CZqfHistoryViewDlg::Retranslate() {
  setWindowTitle(Text(TextId::ViewWinHistoryTitle));
  containerLabel_->setText(WithMnemonic(Text(TextId::ViewWinColumnFile), QLatin1Char('F')));
  limitLabel_->setText(WithMnemonic(Text(TextId::ViewLimitLabel), QLatin1Char('L')));
  historyLabel_->setText(WithMnemonic(Text(TextId::ViewWinHistoryList), QLatin1Char('H')));
  history_->setHeaderLabels({Text(TextId::ViewColumnTime), Text(TextId::ViewColumnOperation),
                             Text(TextId::ViewColumnUserName), Text(TextId::ViewColumnMail)});
  addressees_->setText(WithMnemonic(Text(TextId::ViewWinAddresseesButton), QLatin1Char('A')));
  close_->setText(WithMnemonic(Text(TextId::ButtonClose), QLatin1Char('C')));
  // Refills because the limit text and operation names depend on the language; this call also does
  // the first fill at construction.
  FillCurrent();
}

void CZqfHistoryViewDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
