#pragma once
// CZqfHistoryViewDlg: the history view. For the container chosen in its list (several may be
// shown one after the other) it shows the limit field (ViewLimitLabel, in each of the forms of
// LimitFieldText) and one row per history entry: the time, the operation and the addressee's
// name and e-mail address. A button opens the addressee view of the container.

#include <QDialog>
#include <vector>

#include "gui/dialogs/ContainerHistory.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace sorvane::gui {

class CZqfHistoryViewDlg : public QDialog {
 public:
  explicit CZqfHistoryViewDlg(std::vector<ContainerHistory> containers, QWidget* parent = nullptr);

  // Shows container i of the list.
  void ShowContainer(int index);
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FillCurrent();
  void ShowAddressees();

  std::vector<ContainerHistory> containers_;
  QLabel* containerLabel_;
  QComboBox* containerChoice_;
  QLabel* limitLabel_;
  QLineEdit* limitField_;
  QLabel* historyLabel_;
  QTreeWidget* history_;
  QPushButton* addressees_;
  QPushButton* close_;
};

}  // namespace sorvane::gui
