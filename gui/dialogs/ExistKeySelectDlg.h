#pragma once
// CExistKeySelectDlg: the complete key sets found in the folder chosen for new keys, offered
// for further use ("鍵の選択"). OK without a chosen key says so and stays open.

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace sorvane::gui {

class COkCancelButtons;

class CExistKeySelectDlg : public QDialog {
  Q_OBJECT

 public:
  CExistKeySelectDlg(const std::vector<std::string>& keyNames, QWidget* parent = nullptr);

  // The index of the chosen key set; -1 when none is chosen.
  int Chosen() const;

  void accept() override;
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* text_ = nullptr;
  QListWidget* keys_ = nullptr;
  COkCancelButtons* buttons_ = nullptr;
};

}  // namespace sorvane::gui
