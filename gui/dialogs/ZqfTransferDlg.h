#pragma once
// CZqfTransferDlg: the transfer selector. It lists the containers to forward with their
// modification times ("%d/%d/%d %02d:%02d:%02d") and offers the addressees' e-mail addresses
// read from their histories (CTransferChoice); the user ticks the addresses and confirms.
// Confirming with none ticked gives the choice's refusal and the dialog stays open.

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace sorvane {
class CTransferChoice;
}

namespace sorvane::gui {

class CZqfTransferDlg : public QDialog {
  Q_OBJECT

 public:
  CZqfTransferDlg(const std::vector<std::filesystem::path>& containers, CTransferChoice& choice,
                  QWidget* parent = nullptr);

  // The addresses chosen (after accept()).
  const std::vector<std::string>& Chosen() const { return chosen_; }

  void Retranslate();
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  CTransferChoice& choice_;
  QLabel* filesLabel_;
  QTreeWidget* files_;
  QLabel* addresseesLabel_;
  QTreeWidget* addressees_;
  QPushButton* chooseAll_;
  QPushButton* send_;
  QPushButton* cancel_;
  std::vector<std::string> chosen_;
};

}  // namespace sorvane::gui
