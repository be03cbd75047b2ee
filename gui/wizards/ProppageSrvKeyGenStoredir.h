#pragma once
// CProppageSrvKeyGenStoredir: the storage page of the server key wizard: the folder that will
// hold the key files, typed or chosen with the folder picker. Finish checks that the folder
// exists and holds no key files of the login's key name yet; the page stays otherwise.

#include <QWizardPage>
#include <filesystem>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane {
class IUserInterface;
}
namespace sorvane::usecases {
class COnlineService;
}

namespace sorvane::gui {

class CProppageSrvKeyGenLogin;

class CProppageSrvKeyGenStoredir : public QWizardPage {
  Q_OBJECT

 public:
  CProppageSrvKeyGenStoredir(usecases::COnlineService& service, IUserInterface& ui,
                             const CProppageSrvKeyGenLogin& login, QWidget* parent = nullptr);

  std::filesystem::path Folder() const;

  bool validatePage() override;
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ChooseFolder();

  usecases::COnlineService& service_;
  IUserInterface& ui_;
  const CProppageSrvKeyGenLogin& login_;
  QLabel* text_;
  QLabel* folderLabel_;
  QLineEdit* folderEdit_;
  QPushButton* choose_;
};

}  // namespace sorvane::gui
