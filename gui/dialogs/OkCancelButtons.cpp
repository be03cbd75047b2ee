/*
 * A button box that adds its own OK and Cancel buttons with empty texts, wires its accepted and
 * rejected signals to the given dialog, and takes the texts from the catalogue in Retranslate,
 * which owners call again when the language changes.
 */
#include "gui/dialogs/OkCancelButtons.h"

#include <QDialog>
#include <QPushButton>

#include "gui/common/UiText.h"

namespace sorvane::gui {

COkCancelButtons::COkCancelButtons(QDialog* dialog) : QDialogButtonBox(dialog) {
  setObjectName(QStringLiteral("buttons"));
  ok_ = addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setDefault(true);
  cancel_ = addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  connect(this, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(this, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  Retranslate();
}

void COkCancelButtons::Retranslate() {
  ok_->setText(Text(TextId::ButtonOk));
  cancel_->setText(Text(TextId::ButtonCancel));
}

}  // namespace sorvane::gui
