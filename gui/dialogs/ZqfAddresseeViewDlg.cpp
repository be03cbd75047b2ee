/*
 * Shows one container's addressees in a read-only two-column table of name and mail, with the
 * container's file name in the window title and a single close button that accepts the window. The
 * constructor builds the widgets and fills the rows once. Retranslate sets every visible text, and
 * changeEvent calls it again when the language changes, so the texts follow the current language
 * while the rows stay as they were given.
 */
#include "gui/dialogs/ZqfAddresseeViewDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

CZqfAddresseeViewDlg::CZqfAddresseeViewDlg(std::filesystem::path container,
                                           const std::vector<AddresseeRow>& rows, QWidget* parent)
    : QDialog(parent),
      container_(std::move(container)),
      listLabel_(new QLabel(this)),
      list_(new QTreeWidget(this)),
      close_(new QPushButton(this)) {
  setObjectName(QStringLiteral("zqfAddresseeViewDlg"));
  listLabel_->setObjectName(QStringLiteral("addresseeListLabel"));
  list_->setObjectName(QStringLiteral("addresseeList"));
  list_->setColumnCount(2);
  list_->setRootIsDecorated(false);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  listLabel_->setBuddy(list_);
  // Rows keep the order of the given vector; an empty vector leaves the table empty with no
  // current row.
  for (const AddresseeRow& row : rows) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, FromUtf8(row.name));
    item->setText(1, FromUtf8(row.mail));
  }
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  close_->setObjectName(QStringLiteral("closeButton"));
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(listLabel_);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  resize(480, 300);
  Retranslate();
}

void CZqfAddresseeViewDlg::Retranslate() {
  setWindowTitle(Text(TextId::ViewWinAddresseeTitle) + QStringLiteral(" - ") +
                 PathText(container_.filename()));
  listLabel_->setText(WithMnemonic(Text(TextId::ViewWinAddresseeTitle), QLatin1Char('A')));
  QStringList headings;
  // The column headings come from CAddresseeView::Headings() as UTF-8 strings, not from the text
  // catalogue used for the title and labels.
  for (const std::string& heading : CAddresseeView::Headings()) headings << FromUtf8(heading);
  list_->setHeaderLabels(headings);
  close_->setText(WithMnemonic(Text(TextId::ButtonClose), QLatin1Char('C')));
}

void CZqfAddresseeViewDlg::changeEvent(QEvent* event) {
  // Retranslate runs before the base handler sees the event.
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
