#pragma once
// CKeygenWizard4: the summary page of the key-set wizard: the three files the key set will
// have (public key, private key, self auth key) with their roles, and the folder; "完了(&F)"
// starts the creation.

#include <QWizardPage>

class QLabel;

namespace sorvane::gui {

class CKeygenWizard;

class CKeygenWizard4 : public QWizardPage {
  Q_OBJECT

 public:
  explicit CKeygenWizard4(CKeygenWizard* wizard);

  void initializePage() override;
  void Retranslate();

 private:
  CKeygenWizard* wizard_;
  QLabel* summary_ = nullptr;
};

}  // namespace sorvane::gui
