/*
 * The options dialog builds its widgets, loads them from the settings it was given, sets their
 * texts and enabled states, and on OK rebuilds a settings value from the widgets. values_ starts
 * as a copy of the given settings, so fields the dialog does not show pass through Edited
 * unchanged. accept checks the edited copy with Problem and commits it to values_ only when no
 * check fails; a failure shows a warning box and leaves the dialog open. Dependent controls follow
 * UpdateEnabled, which runs on each toggle of the four buttons that govern them.
 */
#include "gui/dialogs/OptionDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "gui/common/UiText.h"
#include "gui/dialogs/MailProgramBox.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/dialogs/ProblemBox.h"

namespace sorvane::gui {
namespace {

// The idle periods the drop-down offers, minutes.
constexpr int kIdleChoices[] = {1, 5, 10};

// The mini-window placements: 1 to 4 the corners; any other value (0 here) the position the
// mini window remembered.
constexpr int kRememberedPosition = 0;
// One button of the placement group: the setting value, which is also its id in the button group,
// its label text and its mnemonic key.
struct PositionChoice {
  int value;
  TextId text;
  char key;
};
// Five entries, matching the five slots of positionButtons_; the remembered position is last, so
// Build lays it out alone on the third row.
constexpr PositionChoice kPositions[] = {
    {1, TextId::LabelPositionTopLeft, 'L'},
    {2, TextId::LabelPositionTopRight, 'I'},
    {3, TextId::LabelPositionBottomLeft, 'O'},
    {4, TextId::LabelPositionBottomRight, 'H'},
    {kRememberedPosition, TextId::LabelPositionRemember, 'P'},
};

// Corners are 1 to 4; zero, negative and larger values all count as not a corner.
bool IsCorner(int64_t position) { return position >= 1 && position <= 4; }

// A missing path, an access error or an empty path all give false, since the error_code overload
// reports failures instead of throwing.
bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

QString Mnemonic(TextId id, char key) { return WithMnemonic(Text(id), QLatin1Char(key)); }

QString Formatted(TextId id, const std::string& folder) {
  return FromUtf8(TrFormat(id, folder.c_str()));
}

}  // namespace

COptionDlg::COptionDlg(const Settings& settings, QWidget* parent)
    : QDialog(parent), values_(settings) {
  setObjectName(QStringLiteral("optionDlg"));
  Build();
  // Load needs every widget Build created; Retranslate follows because Load adds the idle-period
  // items without text; UpdateEnabled comes last so the enabled states match the loaded checks.
  Load(settings);
  Retranslate();
  UpdateEnabled();
}

void COptionDlg::Build() {
  auto* layout = new QVBoxLayout(this);

  outputGroup_ = new QGroupBox(this);
  outputGroup_->setObjectName(QStringLiteral("outputGroup"));
  auto* outputLayout = new QGridLayout(outputGroup_);
  defaultFolder_ = new QRadioButton(outputGroup_);
  defaultFolder_->setObjectName(QStringLiteral("defaultFolder"));
  chosenFolder_ = new QRadioButton(outputGroup_);
  chosenFolder_->setObjectName(QStringLiteral("chosenFolder"));
  outputFolder_ = new QLineEdit(outputGroup_);
  outputFolder_->setObjectName(QStringLiteral("outputFolder"));
  browseOutput_ = new QPushButton(outputGroup_);
  browseOutput_->setObjectName(QStringLiteral("browseOutput"));
  outputLayout->addWidget(defaultFolder_, 0, 0);
  outputLayout->addWidget(chosenFolder_, 1, 0);
  outputLayout->addWidget(outputFolder_, 1, 1);
  outputLayout->addWidget(browseOutput_, 1, 2);
  layout->addWidget(outputGroup_);

  deleteAfterEncrypt_ = new QCheckBox(this);
  deleteAfterEncrypt_->setObjectName(QStringLiteral("deleteAfterEncrypt"));
  deleteAfterDecrypt_ = new QCheckBox(this);
  deleteAfterDecrypt_->setObjectName(QStringLiteral("deleteAfterDecrypt"));
  layout->addWidget(deleteAfterEncrypt_);
  layout->addWidget(deleteAfterDecrypt_);

  encAndDec_ = new QCheckBox(this);
  encAndDec_->setObjectName(QStringLiteral("encAndDec"));
  layout->addWidget(encAndDec_);
  auto* watchedRow = new QHBoxLayout;
  watchedLabel_ = new QLabel(this);
  watchedLabel_->setObjectName(QStringLiteral("watchedLabel"));
  watchedFolder_ = new QLineEdit(this);
  watchedFolder_->setObjectName(QStringLiteral("watchedFolder"));
  watchedLabel_->setBuddy(watchedFolder_);
  browseWatched_ = new QPushButton(this);
  browseWatched_->setObjectName(QStringLiteral("browseWatched"));
  watchedRow->addWidget(watchedLabel_);
  watchedRow->addWidget(watchedFolder_, 1);
  watchedRow->addWidget(browseWatched_);
  layout->addLayout(watchedRow);

  zqfKeep_ = new QCheckBox(this);
  zqfKeep_->setObjectName(QStringLiteral("zqfKeep"));
  inquireUsb_ = new QCheckBox(this);
  inquireUsb_->setObjectName(QStringLiteral("inquireUsb"));
  layout->addWidget(zqfKeep_);
  layout->addWidget(inquireUsb_);

  auto* timerRow = new QHBoxLayout;
  useTimer_ = new QCheckBox(this);
  useTimer_->setObjectName(QStringLiteral("useTimer"));
  idleMinutes_ = new QComboBox(this);
  idleMinutes_->setObjectName(QStringLiteral("idleMinutes"));
  minutesLabel_ = new QLabel(this);
  minutesLabel_->setObjectName(QStringLiteral("minutesLabel"));
  minutesLabel_->setBuddy(idleMinutes_);
  timerRow->addWidget(useTimer_);
  timerRow->addWidget(idleMinutes_);
  timerRow->addWidget(minutesLabel_);
  timerRow->addStretch(1);
  layout->addLayout(timerRow);

  noUseRegistry_ = new QCheckBox(this);
  noUseRegistry_->setObjectName(QStringLiteral("noUseRegistry"));
  useSmallMenu_ = new QCheckBox(this);
  useSmallMenu_->setObjectName(QStringLiteral("useSmallMenu"));
  layout->addWidget(noUseRegistry_);
  layout->addWidget(useSmallMenu_);

  positionGroup_ = new QGroupBox(this);
  positionGroup_->setObjectName(QStringLiteral("positionGroup"));
  auto* positionLayout = new QGridLayout(positionGroup_);
  positions_ = new QButtonGroup(this);
  for (size_t i = 0; i < std::size(kPositions); ++i) {
    auto* button = new QRadioButton(positionGroup_);
    button->setObjectName(QStringLiteral("position%1").arg(kPositions[i].value));
    // Each button's id is its placement value, so Load and Edited convert between setting and
    // button through the id alone.
    positions_->addButton(button, kPositions[i].value);
    positionButtons_[i] = button;
    const int row = static_cast<int>(i / 2);
    // Rows come from i / 2 and columns from i % 2: entries 0 to 3 fill a two-by-two grid, and
    // entry 4 sits on row 2 spanning both columns.
    positionLayout->addWidget(button, row, static_cast<int>(i % 2), 1, i == 4 ? 2 : 1);
  }
  topmost_ = new QCheckBox(positionGroup_);
  topmost_->setObjectName(QStringLiteral("topmost"));
  // Row 3 is the first row left free by the five placement buttons.
  positionLayout->addWidget(topmost_, 3, 0, 1, 2);
  layout->addWidget(positionGroup_);

  dragDropGroup_ = new QGroupBox(this);
  dragDropGroup_->setObjectName(QStringLiteral("dragDropGroup"));
  auto* dragDropLayout = new QVBoxLayout(dragDropGroup_);
  ddSelfEncrypt_ = new QCheckBox(dragDropGroup_);
  ddSelfEncrypt_->setObjectName(QStringLiteral("ddSelfEncrypt"));
  dragDropLayout->addWidget(ddSelfEncrypt_);
  layout->addWidget(dragDropGroup_);

  mailProgram_ = new CMailProgramBox(this);
  layout->addWidget(mailProgram_);

  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);

  connect(browseOutput_, &QPushButton::clicked, this,
          [this] { BrowseFolder(outputFolder_, TextId::PromptChooseOutputFolder); });
  connect(browseWatched_, &QPushButton::clicked, this,
          [this] { BrowseFolder(watchedFolder_, TextId::PromptChooseWatchedFolder); });
  // Each of these buttons governs other controls; the casts let one initializer list hold both
  // radio buttons and check boxes.
  for (QAbstractButton* box :
       {static_cast<QAbstractButton*>(chosenFolder_), static_cast<QAbstractButton*>(encAndDec_),
        static_cast<QAbstractButton*>(useTimer_), static_cast<QAbstractButton*>(useSmallMenu_)}) {
    connect(box, &QAbstractButton::toggled, this, &COptionDlg::UpdateEnabled);
  }
}

void COptionDlg::Load(const Settings& settings) {
  // An empty destPath1 means the default folder; any text means a chosen one.
  const bool chosen = !settings.destPath1.empty();
  defaultFolder_->setChecked(!chosen);
  chosenFolder_->setChecked(chosen);
  outputFolder_->setText(FromUtf8(settings.destPath1));
  deleteAfterEncrypt_->setChecked(settings.deleteCheck1 != 0);
  deleteAfterDecrypt_->setChecked(settings.deleteCheck2 != 0);
  encAndDec_->setChecked(settings.encAndDec != 0);
  watchedFolder_->setText(FromUtf8(settings.destPath2));
  zqfKeep_->setChecked(settings.zqfKeep != 0);
  inquireUsb_->setChecked(settings.inquireUSB != 0);
  useTimer_->setChecked(settings.useTimer != 0);
  // Each item's data holds its minutes; Retranslate turns that number into the item's label.
  for (int minutes : kIdleChoices) idleMinutes_->addItem(QString(), qlonglong{minutes});
  // A period set outside the dialog stays choosable instead of being replaced unseen.
  const QVariant period = qlonglong{settings.timeForTimer};
  // Example: a stored 30 matches none of 1, 5 and 10, so it is appended as a fourth item and
  // selected; a stored 5 selects the second item.
  int current = idleMinutes_->findData(period);
  if (current < 0) {
    idleMinutes_->addItem(QString(), period);
    current = idleMinutes_->count() - 1;
  }
  idleMinutes_->setCurrentIndex(current);
  noUseRegistry_->setChecked(settings.noUseContextMenu != 0);
  useSmallMenu_->setChecked(settings.useSmallMenu != 0);
  // A stored value outside 1 to 4 selects the remember button, id 0, so button() is only asked for
  // an id from the table.
  const int position = IsCorner(settings.smallMenuPosition)
                           ? static_cast<int>(settings.smallMenuPosition)
                           : kRememberedPosition;
  positions_->button(position)->setChecked(true);
  topmost_->setChecked(settings.smallMenuTopmost != 0);
  ddSelfEncrypt_->setChecked(settings.ddSelfEncrypt != 0);
  mailProgram_->Load(settings);
}

void COptionDlg::Retranslate() {
  setWindowTitle(Text(TextId::TitleOptions));
  outputGroup_->setTitle(Text(TextId::LabelChangeDirectory));
  defaultFolder_->setText(Mnemonic(TextId::OptionDefaultFolder, 'D'));
  chosenFolder_->setText(Mnemonic(TextId::OptionChosenFolder, 'R'));
  outputFolder_->setAccessibleName(Text(TextId::LabelChangeDirectory));
  browseOutput_->setText(Mnemonic(TextId::ButtonBrowse, 'B'));
  browseOutput_->setAccessibleDescription(Text(TextId::PromptChooseOutputFolder));
  deleteAfterEncrypt_->setText(Mnemonic(TextId::LabelDeleteAfterEncrypt, 'E'));
  deleteAfterDecrypt_->setText(Mnemonic(TextId::LabelDeleteAfterDecrypt, 'C'));
  encAndDec_->setText(Mnemonic(TextId::LabelAutoEncAndDec, 'A'));
  watchedLabel_->setText(Mnemonic(TextId::LabelWatchedFolder, 'F'));
  browseWatched_->setText(Mnemonic(TextId::ButtonBrowse, 'W'));
  browseWatched_->setAccessibleDescription(Text(TextId::PromptChooseWatchedFolder));
  zqfKeep_->setText(Mnemonic(TextId::LabelZqfKeep, 'K'));
  inquireUsb_->setText(Mnemonic(TextId::LabelInquireUsb, 'Q'));
  useTimer_->setText(Mnemonic(TextId::LabelUseTimer, 'T'));
  // Labels are built from each item's data, so an appended period such as 30 is labelled like the
  // fixed choices.
  for (int i = 0; i < idleMinutes_->count(); ++i) {
    idleMinutes_->setItemText(
        i, FromUtf8(TrFormat(TextId::OptionIdleMinutes,
                             static_cast<int>(idleMinutes_->itemData(i).toLongLong()))));
  }
  idleMinutes_->setAccessibleName(Text(TextId::LabelUseTimer));
  minutesLabel_->setText(Mnemonic(TextId::LabelMinutes, 'M'));
  noUseRegistry_->setText(Mnemonic(TextId::LabelNoUseRegistry, 'G'));
  useSmallMenu_->setText(Mnemonic(TextId::LabelUseSmallMenu, 'S'));
  positionGroup_->setTitle(Text(TextId::LabelSmallMenuPosition));
  for (size_t i = 0; i < std::size(kPositions); ++i) {
    positionButtons_[i]->setText(Mnemonic(kPositions[i].text, kPositions[i].key));
  }
  topmost_->setText(Mnemonic(TextId::LabelSmallMenuTopmost, 'N'));
  dragDropGroup_->setTitle(Text(TextId::LabelDragAndDrop));
  ddSelfEncrypt_->setText(Mnemonic(TextId::LabelDropSelfEncrypt, 'Y'));
  mailProgram_->Retranslate();
  buttons_->Retranslate();
}

void COptionDlg::changeEvent(QEvent* event) {
  // Every text is set again when the application's language changes, before the base class handles
  // the event.
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void COptionDlg::UpdateEnabled() {
  outputFolder_->setEnabled(chosenFolder_->isChecked());
  browseOutput_->setEnabled(chosenFolder_->isChecked());
  watchedFolder_->setEnabled(encAndDec_->isChecked());
  browseWatched_->setEnabled(encAndDec_->isChecked());
  idleMinutes_->setEnabled(useTimer_->isChecked());
  // Disabling the whole group also disables topmost_, which sits inside it.
  positionGroup_->setEnabled(useSmallMenu_->isChecked());
}

void COptionDlg::BrowseFolder(QLineEdit* field, TextId prompt) {
  // The field's current text is the chooser's starting folder; a cancelled chooser returns an
  // empty string, which leaves the field as it was.
  const QString folder = QFileDialog::getExistingDirectory(this, Text(prompt), field->text());
  if (!folder.isEmpty()) field->setText(folder);
}

Settings COptionDlg::Edited() const {
  Settings edited = values_;
  // Checked maps to 1 and unchecked to 0, the form Load reads back with != 0.
  const auto flag = [](const QAbstractButton* box) -> int64_t { return box->isChecked() ? 1 : 0; };
  // With the default folder chosen destPath1 becomes empty, which Load reads as the default; the
  // typed text is dropped.
  edited.destPath1 =
      chosenFolder_->isChecked() ? PathOf(outputFolder_->text()).native() : std::string();
  // The watched folder is written even while the feature is off, so its path survives switching
  // the feature off and on again.
  edited.destPath2 = PathOf(watchedFolder_->text()).native();
  edited.deleteCheck1 = flag(deleteAfterEncrypt_);
  edited.deleteCheck2 = flag(deleteAfterDecrypt_);
  edited.encAndDec = flag(encAndDec_);
  edited.zqfKeep = flag(zqfKeep_);
  edited.inquireUSB = flag(inquireUsb_);
  edited.useTimer = flag(useTimer_);
  edited.timeForTimer = idleMinutes_->currentData().toLongLong();
  edited.noUseContextMenu = flag(noUseRegistry_);
  edited.useSmallMenu = flag(useSmallMenu_);
  const int position = positions_->checkedId();
  // "Remember" keeps a remembered-position value given in; a corner given in becomes 0.
  if (position != kRememberedPosition) {
    edited.smallMenuPosition = position;
  } else if (IsCorner(values_.smallMenuPosition)) {
    edited.smallMenuPosition = kRememberedPosition;
  }
  edited.smallMenuTopmost = flag(topmost_);
  edited.ddSelfEncrypt = flag(ddSelfEncrypt_);
  // The mail box writes its two fields last, into the same copy.
  mailProgram_->Apply(edited);
  return edited;
}

std::optional<QString> COptionDlg::Problem(const Settings& edited) const {
  // The output folder is tested only when chosen, by whether it exists as a folder.
  if (chosenFolder_->isChecked() && !IsFolder(edited.destPath1)) {
    return Formatted(TextId::OutputFolderMissing, edited.destPath1);
  }
  if (edited.encAndDec != 0) {
    // A relative watched folder is refused before its existence is tested, so a relative path
    // always gets the not-absolute message.
    if (!std::filesystem::path(edited.destPath2).is_absolute()) {
      return Formatted(TextId::WatchedFolderNotAbsolute, edited.destPath2);
    }
    if (!IsFolder(edited.destPath2)) {
      return Formatted(TextId::WatchedFolderMissing, edited.destPath2);
    }
  }
  // The folder checks come first, so a mail-program problem is reported only once the folders
  // pass, and only one message shows.
  return mailProgram_->Problem();
}

void COptionDlg::accept() {
  const Settings edited = Edited();
  if (const std::optional<QString> problem = Problem(edited)) {
    ShowProblem(this, *problem);
    // ShowProblem returns at once; returning here without calling the base accept keeps the dialog
    // open for the correction.
    return;
  }
  // values_ changes only here, after every check passed, so after Cancel Values() still holds the
  // settings given in.
  values_ = edited;
  QDialog::accept();
}

}  // namespace sorvane::gui
