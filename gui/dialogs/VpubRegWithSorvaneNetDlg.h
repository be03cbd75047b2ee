#pragma once
// CVpubRegWithSorvaneNetDlg: the public-key registration window. The owner's name and mail
// address are filled in by the caller and may be changed; the key text (256 hex digits) and
// the key file's creation time come with them. OK refuses an empty name or address (a message,
// the window stays), else opens the service's registration page in the browser and closes.

#include <QDialog>
#include <string>

#include "net/ServiceSettings.h"

class QLabel;
class QLineEdit;

namespace sorvane {
class IUserInterface;
}

namespace sorvane::gui {

class COkCancelButtons;

class CVpubRegWithSorvaneNetDlg : public QDialog {
  Q_OBJECT

 public:
  CVpubRegWithSorvaneNetDlg(IUserInterface& ui, const ServiceSettings& settings,
                            const std::string& ownerName, const std::string& ownerMail,
                            std::string modulusText, long keyCreationTime,
                            QWidget* parent = nullptr);

  void Retranslate();
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  IUserInterface& ui_;
  ServiceSettings settings_;
  std::string modulusText_;
  long keyCreationTime_;
  QLabel* prompt_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QLabel* mailLabel_;
  QLineEdit* mail_;
  COkCancelButtons* buttons_;
};

}  // namespace sorvane::gui
