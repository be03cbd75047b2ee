#pragma once
// CEncryptOptDlg: the encryption dialog shown before files are encrypted for chosen recipients.
// It lists the candidate recipients to tick and the files to encrypt, and asks for the
// decryption time limit (a period of 1 to 99 units, or a deadline), the base of the limit, the
// history and the deletion of the files afterwards. OK refuses an empty recipient choice and a
// deadline that is not in the future (against the program's clock) and stays open.

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace sorvane::gui {

class COkCancelButtons;

// A recipient the user may tick.
struct EncryptCandidate {
  std::string name;
  std::string mail;
  bool authKey = false;  // an auth key rather than a plain public key
};

// What the user chose; valid after the dialog was accepted.
struct EncryptChoices {
  std::vector<size_t> recipients;  // indexes into the candidates, in list order
  uint32_t limitSeconds = 0;       // 0 = no limit
  bool limitFromFirstDecryption = false;
  bool recordHistory = false;
  bool deletePlaintexts = false;
};

class CEncryptOptDlg : public QDialog {
  Q_OBJECT

 public:
  // deletePlaintexts: the initial state of the deletion check box (the stored DeleteCheck1).
  CEncryptOptDlg(std::vector<EncryptCandidate> candidates, std::vector<std::filesystem::path> files,
                 bool deletePlaintexts, QWidget* parent = nullptr);

  const EncryptChoices& Choices() const { return choices_; }
  // Ticks the candidates at these indexes (out-of-range indexes are ignored).
  void Tick(const std::vector<int>& indexes);

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

  // Takes the choices when a recipient is ticked and the limit is usable; otherwise shows why
  // and stays open.
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Build();
  void UpdateEnabled();
  // The limit in seconds as the controls give it; nullopt for a deadline not in the future.
  std::optional<uint32_t> LimitSeconds() const;

  std::vector<EncryptCandidate> candidates_;
  std::vector<std::filesystem::path> files_;
  EncryptChoices choices_;

  QLabel* recipientLabel_ = nullptr;
  QTreeWidget* recipientList_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QCheckBox* limitCheck_ = nullptr;
  QRadioButton* byPeriod_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QSpinBox* limitCount_ = nullptr;
  QLabel* unitLabel_ = nullptr;
  QComboBox* limitUnit_ = nullptr;
  QRadioButton* byDeadline_ = nullptr;
  QDateTimeEdit* deadline_ = nullptr;
  QRadioButton* fromEncryption_ = nullptr;
  QRadioButton* fromFirstDecryption_ = nullptr;
  QCheckBox* recordHistory_ = nullptr;
  QCheckBox* deletePlaintexts_ = nullptr;
  COkCancelButtons* buttons_ = nullptr;
};

}  // namespace sorvane::gui
