#pragma once
// COwnAccountDiag: asks whether the user has an account with the online service, with a short
// explanation of the service. "フェロリンクのアカウントを持っている" ends it with 1,
// "フェロリンクのアカウントを持っていない" (and Esc) with 0; "機能紹介のホームページを見る"
// opens the service's information page in the browser (a message when no browser starts) and
// leaves the question open. The
// first-start logic reads the result (exec()).

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace sorvane::gui {

class COwnAccountDiag : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHasAccount = 1;
  static constexpr int kNoAccount = 0;

  // infoPageUrl: the service's information page (the settings' one).
  explicit COwnAccountDiag(std::string infoPageUrl, QWidget* parent = nullptr);

  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowInfoPage();

  std::string infoPageUrl_;
  QLabel* question_;
  QLabel* explanation_;
  QPushButton* have_;
  QPushButton* haveNot_;
  QPushButton* info_;
};

}  // namespace sorvane::gui
