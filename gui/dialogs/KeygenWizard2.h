#pragma once
// CKeygenWizard2: the name page of the key-set wizard. "Next" checks the key name with the
// key-set rules (empty or starting with a space, too long, a forbidden character, a key of that
// name already there); a refused name is named in a message and the page stays, the name field
// focused.

#include <QWizardPage>
#include <string>

class QLabel;
class QLineEdit;

namespace sorvane::gui {

class CKeygenWizard;

class CKeygenWizard2 : public QWizardPage {
  Q_OBJECT

 public:
  explicit CKeygenWizard2(CKeygenWizard* wizard);

  std::string KeyName() const;
  bool validatePage() override;
  void Retranslate();

 private:
  CKeygenWizard* wizard_;
  QLabel* note_ = nullptr;
  QLabel* label_ = nullptr;
  QLineEdit* name_ = nullptr;
};

}  // namespace sorvane::gui
