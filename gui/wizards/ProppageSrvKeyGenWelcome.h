#pragma once
// CProppageSrvKeyGenWelcome: the first page of the server key wizard: what is about to happen.

#include <QWizardPage>

class QLabel;

namespace sorvane::gui {

class CProppageSrvKeyGenWelcome : public QWizardPage {
  Q_OBJECT

 public:
  explicit CProppageSrvKeyGenWelcome(QWidget* parent = nullptr);
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* text_;
};

}  // namespace sorvane::gui
