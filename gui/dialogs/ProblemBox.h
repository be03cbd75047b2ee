#pragma once
// A dialog's refusal of its input: a warning box over the dialog that leaves the dialog open.

#include <QString>

class QMessageBox;
class QWidget;

namespace sorvane::gui {

// Shows text in a window-modal warning box over parent (objectName "problemBox", deleted when
// closed) and returns at once; parent stays open for the user to correct the input.
QMessageBox* ShowProblem(QWidget* parent, const QString& text);

}  // namespace sorvane::gui
