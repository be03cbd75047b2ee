/*
 * Lists the expired keys it is given, one row each with the name, the key file name and the expiry
 * text, and the full path as a tooltip. Below the list, it shows one line for each key whose wipe
 * failed. It has only an OK button and serves only to inform. Retranslate rebuilds the headings
 * and the failure lines, and hides those lines when every key was wiped.
 */
#include "gui/dialogs/ExpiredKeysDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "gui/common/UiText.h"

namespace sorvane::gui {
namespace {
enum Column { kColumnName, kColumnKeyFile, kColumnExpiry, kColumnCount };
}  // namespace

CExpiredKeysDlg::CExpiredKeysDlg(std::vector<ExpiredKey> expired, QWidget* parent)
    : QDialog(parent), expired_(std::move(expired)) {
  setObjectName(QStringLiteral("expiredKeysDlg"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("expiredText"));
  layout->addWidget(text_);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("expiredList"));
  list_->setColumnCount(kColumnCount);
  list_->setRootIsDecorated(false);
  // The columns have fixed widths of 100, 100 and 130, and the last column does not stretch, so
  // the three columns together take 330 of the dialog's initial 420.
  list_->header()->setStretchLastSection(false);
  list_->setColumnWidth(kColumnName, 100);
  list_->setColumnWidth(kColumnKeyFile, 100);
  list_->setColumnWidth(kColumnExpiry, 130);
  for (const ExpiredKey& key : expired_) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(kColumnName, FromUtf8(key.name));
    item->setText(kColumnKeyFile, PathText(key.keyFile.filename()));
    item->setText(kColumnExpiry, FromUtf8(key.expiryText));
    // The column shows only the file name, so the tooltip carries the full path.
    item->setToolTip(kColumnKeyFile, PathText(key.keyFile));
  }
  layout->addWidget(list_, 1);
  problems_ = new QLabel(this);
  problems_->setObjectName(QStringLiteral("wipeProblems"));
  problems_->setWordWrap(true);
  layout->addWidget(problems_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(420, 280);
  Retranslate();
}

void CExpiredKeysDlg::Retranslate() {
  setWindowTitle(Text(TextId::ExpiredKeysTitle));
  // The catalogue text is trimmed of leading and trailing whitespace before it is shown.
  text_->setText(Text(TextId::ExpiredKeysText).trimmed());
  list_->setHeaderLabels({Text(TextId::ListColumnName), Text(TextId::ListColumnKeyFile),
                          Text(TextId::ExpiredColumnExpiry)});
  list_->setAccessibleName(Text(TextId::ExpiredKeysTitle));
  QStringList problems;
  // The failure lines follow the list's order. They are rebuilt on every call because their format
  // comes from the current language.
  for (const ExpiredKey& key : expired_) {
    if (!key.wiped)
      problems << FromUtf8(TrFormat(TextId::WipeFailed, key.keyFile.string().c_str()));
  }
  problems_->setText(problems.join(QLatin1Char('\n')));
  // With no failures the label is hidden, so it takes no space under the list.
  problems_->setVisible(!problems.isEmpty());
  ok_->setText(Text(TextId::ButtonOk));
}

void CExpiredKeysDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
