#pragma once
// CAboutDlg: the product name and the program's version, with a button to close.

#include <QDialog>

class QLabel;
class QPushButton;

namespace sorvane::gui {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* product_ = nullptr;
  QLabel* version_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace sorvane::gui
