/*
 * Creates a warning box with the product name as title and one OK button labelled from the
 * catalogue, opens it without blocking, and has it delete itself on close.
 */
#include "gui/dialogs/ProblemBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "gui/common/UiText.h"

namespace sorvane::gui {

QMessageBox* ShowProblem(QWidget* parent, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, Text(TextId::ProductName), text,
                              QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("problemBox"));
  box->button(QMessageBox::Ok)->setText(Text(TextId::ButtonOk));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return box;
}

}  // namespace sorvane::gui
