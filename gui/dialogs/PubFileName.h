#pragma once
// CPubFileName: the key-file-name window. It asks for the name of a public-key file to be
// written ("PublicKey Filename", a "Messages:" line and a name field, OK and Cancel). The
// name is taken exactly as typed; the caller adds the file's suffix and decides what an empty
// name means.

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

namespace sorvane::gui {

class COkCancelButtons;

class CPubFileName : public QDialog {
  Q_OBJECT

 public:
  explicit CPubFileName(QWidget* parent = nullptr);

  void Retranslate();
  // The typed name (UTF-8).
  std::string Name() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* message_;
  QLineEdit* name_;
  COkCancelButtons* buttons_;
};

}  // namespace sorvane::gui
