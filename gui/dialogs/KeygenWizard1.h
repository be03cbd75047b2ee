#pragma once
// CKeygenWizard1: the welcome page of the key-set wizard. It says what the wizard makes and,
// when the wizard can run the service's key generation, offers it; with that option ticked,
// "Next" runs it instead of going on.

#include <QWizardPage>

class QCheckBox;
class QLabel;

namespace sorvane::gui {

class CKeygenWizard;

class CKeygenWizard1 : public QWizardPage {
  Q_OBJECT

 public:
  explicit CKeygenWizard1(CKeygenWizard* wizard);

  void ShowServerOption(bool show);
  bool validatePage() override;
  void Retranslate();

 private:
  CKeygenWizard* wizard_;
  QLabel* text_ = nullptr;
  QCheckBox* server_ = nullptr;
};

}  // namespace sorvane::gui
