#pragma once
// CGenKeyDlg: the older single key-set dialog. "生成..." asks the key name (CPubFileName) and
// makes the key set in the application folder as a job; the dialog then shows the three files
// made with their roles and offers to hand the new public key to the mail program at once.

#include <QDialog>
#include <filesystem>

class QLabel;
class QPushButton;

namespace sorvane::gui {

class CJobRunner;

class CGenKeyDlg : public QDialog {
  Q_OBJECT

 public:
  // jobs runs the creation (its window is the owner of the questions).
  CGenKeyDlg(std::filesystem::path appFolder, CJobRunner& jobs, QWidget* parent = nullptr);

  // Asks the name and makes the key set; GenerateDone() tells when that is over, whatever
  // happened.
  void Generate();

  void Retranslate();

 Q_SIGNALS:
  // A key set was made and selected; the settings file names it.
  void KeySetCreated();
  // Generate() is over.
  void GenerateDone();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowSummary(const std::filesystem::path& publicKey, const std::filesystem::path& privateKey,
                   const std::filesystem::path& selfAuthKey);

  std::filesystem::path appFolder_;
  CJobRunner& jobs_;
  QLabel* intro_ = nullptr;
  QPushButton* create_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* close_ = nullptr;
  // The file names of the last key set made, for the summary in another language.
  std::filesystem::path publicKey_;
  std::filesystem::path privateKey_;
  std::filesystem::path selfAuthKey_;
};

}  // namespace sorvane::gui
