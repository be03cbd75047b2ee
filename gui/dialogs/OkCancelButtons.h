#pragma once
// The OK and Cancel buttons of a dialog, with catalogue texts. They are buttons of our own
// rather than Qt's standard ones, whose texts Qt sets again from its own translation on every
// language change.

#include <QDialogButtonBox>

class QDialog;
class QPushButton;

namespace sorvane::gui {

class COkCancelButtons : public QDialogButtonBox {
 public:
  // OK calls dialog's accept(), Cancel its reject().
  explicit COkCancelButtons(QDialog* dialog);

  void Retranslate();

 private:
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace sorvane::gui
