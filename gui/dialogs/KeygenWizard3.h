#pragma once
// CKeygenWizard3: the owner page of the key-set wizard: the owner's name and e-mail address
// for the key the wizard names.

#include <QWizardPage>
#include <string>

class QLabel;
class QLineEdit;

namespace sorvane::gui {

class CKeygenWizard;

class CKeygenWizard3 : public QWizardPage {
  Q_OBJECT

 public:
  explicit CKeygenWizard3(CKeygenWizard* wizard);

  std::string Owner() const;
  std::string Mail() const;
  void initializePage() override;
  void Retranslate();

 private:
  CKeygenWizard* wizard_;
  QLabel* prompt_ = nullptr;
  QLabel* ownerLabel_ = nullptr;
  QLineEdit* owner_ = nullptr;
  QLabel* mailLabel_ = nullptr;
  QLineEdit* mail_ = nullptr;
};

}  // namespace sorvane::gui
