#pragma once
// CZqfAddresseeViewDlg: the addressee view, the addressee table of a container in slot order
// in two columns, ViewColumnUserName and ViewColumnMail.

#include <QDialog>
#include <filesystem>
#include <vector>

#include "core/container/AddresseeView.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace sorvane::gui {

class CZqfAddresseeViewDlg : public QDialog {
 public:
  CZqfAddresseeViewDlg(std::filesystem::path container, const std::vector<AddresseeRow>& rows,
                       QWidget* parent = nullptr);
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::filesystem::path container_;
  QLabel* listLabel_;
  QTreeWidget* list_;
  QPushButton* close_;
};

}  // namespace sorvane::gui
