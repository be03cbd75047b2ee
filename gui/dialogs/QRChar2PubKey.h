#pragma once
// CQRChar2PubKey: the import window. The user pastes the text a phone's barcode reader
// produced (typically received by mail); "make public key" checks it and, for a complete key
// text, asks for a name in the key-file-name window (again while the name is empty) and
// writes NAME-authQR.vpub. A key text of the wrong length and a text without one each get
// their message, and nothing is written.

#include <QDialog>
#include <filesystem>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sorvane::gui {

class CQtUserInterface;

class CQRChar2PubKey : public QDialog {
  Q_OBJECT

 public:
  explicit CQRChar2PubKey(QWidget* parent = nullptr);

  void Retranslate();
  // The button's work. The key file written (empty when none).
  std::filesystem::path MakePublicKey();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  CQtUserInterface* ui_;
  QLabel* explanation_;
  QPlainTextEdit* reading_;
  QPushButton* make_;
};

}  // namespace sorvane::gui
