#pragma once
// COptionDlg: the options dialog. It edits a copy of the settings it is given: output folder,
// deletion after encryption and decryption, the watched folder decrypted at start and
// encrypted at exit, the idle period of re-encryption, the file-manager entries, the mini
// window and drag and drop. OK checks the folders first; a refused folder is named in a
// message and the dialog stays open. The caller takes Values() after the dialog was accepted,
// saves them and does what they ask (removes the file-manager entries, restarts the timer).
// The mail program choice (CMailProgramBox) is part of it.

#include <QDialog>
#include <optional>

#include "settings/Settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorvane {
// The catalogue's text slots (texts/Catalogue.h), which the meta-object compiler cannot read.
enum class TextId : uint16_t;
}  // namespace sorvane

namespace sorvane::gui {

class CMailProgramBox;
class COkCancelButtons;

class COptionDlg : public QDialog {
  Q_OBJECT

 public:
  explicit COptionDlg(const Settings& settings, QWidget* parent = nullptr);

  // The settings as edited; after accept() every field of the dialog is in them, the fields it
  // does not show are those given in.
  const Settings& Values() const { return values_; }

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

  // Takes the edited values when the folders pass their checks; otherwise shows why and
  // stays open.
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Build();
  void Load(const Settings& settings);
  Settings Edited() const;
  // The first check the edited values fail, as the message to show.
  std::optional<QString> Problem(const Settings& edited) const;
  void BrowseFolder(QLineEdit* field, TextId prompt);
  void UpdateEnabled();

  Settings values_;

  QGroupBox* outputGroup_ = nullptr;
  QRadioButton* defaultFolder_ = nullptr;
  QRadioButton* chosenFolder_ = nullptr;
  QLineEdit* outputFolder_ = nullptr;
  QPushButton* browseOutput_ = nullptr;
  QCheckBox* deleteAfterEncrypt_ = nullptr;
  QCheckBox* deleteAfterDecrypt_ = nullptr;
  QCheckBox* encAndDec_ = nullptr;
  QLabel* watchedLabel_ = nullptr;
  QLineEdit* watchedFolder_ = nullptr;
  QPushButton* browseWatched_ = nullptr;
  QCheckBox* zqfKeep_ = nullptr;
  QCheckBox* inquireUsb_ = nullptr;
  QCheckBox* useTimer_ = nullptr;
  QComboBox* idleMinutes_ = nullptr;
  QLabel* minutesLabel_ = nullptr;
  QCheckBox* noUseRegistry_ = nullptr;
  QCheckBox* useSmallMenu_ = nullptr;
  QGroupBox* positionGroup_ = nullptr;
  QButtonGroup* positions_ = nullptr;
  QRadioButton* positionButtons_[5] = {};
  QCheckBox* topmost_ = nullptr;
  QGroupBox* dragDropGroup_ = nullptr;
  QCheckBox* ddSelfEncrypt_ = nullptr;
  CMailProgramBox* mailProgram_ = nullptr;
  COkCancelButtons* buttons_ = nullptr;
};

}  // namespace sorvane::gui
