#pragma once
// CHalvernDialogMini: the small window shown instead of the main window ("Use a small menu."):
// files dropped on it or chosen with its button are encrypted through the encryption dialog;
// its "Settings" menu offers the options, the language, the about box and the help. It opens
// at the corner the settings name (or where it was last moved), stays on top when asked, and
// writes its position at once whenever it is moved.

#include <QWidget>
#include <filesystem>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace sorvane::gui {

class CHalvernDlg;

class CHalvernDialogMini : public QWidget {
  Q_OBJECT

 public:
  explicit CHalvernDialogMini(CHalvernDlg& main);

  void Retranslate();
  // Places the window as the settings say (corner or remembered position, on top or not);
  // called once it is shown, so that the size of its frame is known.
  void Place();

 protected:
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ChooseFiles();

  CHalvernDlg& main_;
  QLabel* dropArea_;
  QPushButton* selectFile_;
  QPushButton* openMain_;
  QToolButton* settingsButton_;
  QMenu* settingsMenu_;
  QAction* option_;
  QAction* japanese_;
  QAction* english_;
  QAction* about_;
  QAction* help_;
  bool placing_ = false;
};

}  // namespace sorvane::gui
