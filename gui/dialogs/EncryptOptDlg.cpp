/*
 * Builds the encryption options dialog and turns its controls into an EncryptChoices when OK is
 * pressed. The constructor first calls Build for the widgets, then sets the deletion check box
 * from the caller, then calls Retranslate for every text and UpdateEnabled for the enabled states.
 * Build connects the limit check box and the period radio button to UpdateEnabled, so the enabled
 * states follow the user's changes. accept gathers the ticked rows as candidate indexes and gets
 * the limit from LimitSeconds. It keeps choices_ only when both succeed; otherwise it shows the
 * problem and the dialog stays open. The recipient rows are added in candidate order, which is
 * what makes a row index a candidate index.
 */
#include "gui/dialogs/EncryptOptDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/container/EncryptionJob.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/dialogs/ProblemBox.h"
#include "platform/Clock.h"

namespace sorvane::gui {
namespace {

// The units of the period, in the order of the drop-down.
struct UnitChoice {
  // The unit that the period counts in.
  LimitUnit unit;
  // The catalogue text for this unit's entry in the drop-down.
  TextId text;
};
// The order of this array is the order of the combo box items. Build adds one empty item per
// entry, Retranslate names item i from kUnits[i], and LimitSeconds maps the current index back
// through this same array.
constexpr UnitChoice kUnits[] = {
    {LimitUnit::Years, TextId::LimitUnitYears},     {LimitUnit::Weeks, TextId::LimitUnitWeeks},
    {LimitUnit::Days, TextId::LimitUnitDays},       {LimitUnit::Hours, TextId::LimitUnitHours},
    {LimitUnit::Minutes, TextId::LimitUnitMinutes}, {LimitUnit::Seconds, TextId::LimitUnitSeconds},
};
// This is an index into kUnits, so reordering the array also changes the default unit.
constexpr int kDefaultUnit = 3;  // Hours

// These are the recipient list's column indexes, and kColumnCount sets the number of columns. Each
// row's check box sits in the name column.
enum Column { kColumnName, kColumnMail, kColumnAuthKey, kColumnCount };

// The deadline edit ends well within the 2^32 - 1 seconds a limit can hold, so a deadline it
// offers is refused only for not lying in the future.
const QDate kLastDeadlineDate(2099, 12, 31);

// Returns the catalogue text in the current language, with the given key marked as its mnemonic.
QString Mnemonic(TextId id, char key) { return WithMnemonic(Text(id), QLatin1Char(key)); }

}  // namespace

CEncryptOptDlg::CEncryptOptDlg(std::vector<EncryptCandidate> candidates,
                               std::vector<std::filesystem::path> files, bool deletePlaintexts,
                               QWidget* parent)
    : QDialog(parent), candidates_(std::move(candidates)), files_(std::move(files)) {
  setObjectName(QStringLiteral("encryptOptDlg"));
  setMinimumWidth(480);
  Build();
  // This has to come after Build, because the check box exists only once Build has run.
  deletePlaintexts_->setChecked(deletePlaintexts);
  Retranslate();
  UpdateEnabled();
}

void CEncryptOptDlg::Build() {
  auto* layout = new QVBoxLayout(this);

  recipientLabel_ = new QLabel(this);
  recipientLabel_->setObjectName(QStringLiteral("recipientLabel"));
  recipientList_ = new QTreeWidget(this);
  recipientList_->setObjectName(QStringLiteral("recipientList"));
  recipientList_->setColumnCount(kColumnCount);
  recipientList_->setRootIsDecorated(false);
  recipientList_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Adds one unchecked row per candidate, in order. The auth-key column is left empty here and is
  // filled by Retranslate.
  for (const EncryptCandidate& candidate : candidates_) {
    auto* item = new QTreeWidgetItem(recipientList_);
    item->setText(kColumnName, FromUtf8(candidate.name));
    item->setText(kColumnMail, FromUtf8(candidate.mail));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kColumnName, Qt::Unchecked);
  }
  recipientLabel_->setBuddy(recipientList_);
  layout->addWidget(recipientLabel_);
  layout->addWidget(recipientList_, 1);

  fileLabel_ = new QLabel(this);
  fileLabel_->setObjectName(QStringLiteral("fileLabel"));
  fileList_ = new QListWidget(this);
  fileList_->setObjectName(QStringLiteral("fileList"));
  // Each file is listed with its full path, not just the file name.
  for (const std::filesystem::path& file : files_) fileList_->addItem(PathText(file));
  fileLabel_->setBuddy(fileList_);
  layout->addWidget(fileLabel_);
  layout->addWidget(fileList_);

  limitCheck_ = new QCheckBox(this);
  limitCheck_->setObjectName(QStringLiteral("limitCheck"));
  layout->addWidget(limitCheck_);
  auto* limitLayout = new QGridLayout;
  byPeriod_ = new QRadioButton(this);
  byPeriod_->setObjectName(QStringLiteral("byPeriod"));
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("countLabel"));
  limitCount_ = new QSpinBox(this);
  limitCount_->setObjectName(QStringLiteral("limitCount"));
  // The count ranges from 1 to 99, so a period limit can never be zero units.
  limitCount_->setRange(1, 99);
  countLabel_->setBuddy(limitCount_);
  unitLabel_ = new QLabel(this);
  unitLabel_->setObjectName(QStringLiteral("unitLabel"));
  limitUnit_ = new QComboBox(this);
  limitUnit_->setObjectName(QStringLiteral("limitUnit"));
  // Adds one empty item per unit so the item count matches kUnits. The item texts come from
  // Retranslate.
  for (size_t i = 0; i < std::size(kUnits); ++i) limitUnit_->addItem(QString());
  limitUnit_->setCurrentIndex(kDefaultUnit);
  unitLabel_->setBuddy(limitUnit_);
  byDeadline_ = new QRadioButton(this);
  byDeadline_->setObjectName(QStringLiteral("byDeadline"));
  deadline_ = new QDateTimeEdit(this);
  deadline_->setObjectName(QStringLiteral("deadline"));
  deadline_->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
  deadline_->setCalendarPopup(true);
  deadline_->setMaximumDate(kLastDeadlineDate);
  // The deadline starts one day after the program's clock: with Now() at 1,000,000, the edit shows
  // the moment 1,086,400.
  deadline_->setDateTime(QDateTime::fromSecsSinceEpoch(CurrentClock().Now() + 24 * 3600));
  limitLayout->addWidget(byPeriod_, 0, 0);
  limitLayout->addWidget(countLabel_, 0, 1);
  limitLayout->addWidget(limitCount_, 0, 2);
  limitLayout->addWidget(unitLabel_, 0, 3);
  limitLayout->addWidget(limitUnit_, 0, 4);
  limitLayout->addWidget(byDeadline_, 1, 0);
  // The deadline edit spans columns 1 to 4 of row 1, directly under the count and unit controls.
  limitLayout->addWidget(deadline_, 1, 1, 1, 4);
  layout->addLayout(limitLayout);

  fromEncryption_ = new QRadioButton(this);
  fromEncryption_->setObjectName(QStringLiteral("fromEncryption"));
  fromFirstDecryption_ = new QRadioButton(this);
  fromFirstDecryption_->setObjectName(QStringLiteral("fromFirstDecryption"));
  layout->addWidget(fromEncryption_);
  layout->addWidget(fromFirstDecryption_);
  // The two pairs of radio buttons share one parent: each pair is its own choice.
  auto* kind = new QButtonGroup(this);
  kind->addButton(byPeriod_);
  kind->addButton(byDeadline_);
  auto* base = new QButtonGroup(this);
  base->addButton(fromEncryption_);
  base->addButton(fromFirstDecryption_);
  // By default the limit is a period counted from encryption.
  byPeriod_->setChecked(true);
  fromEncryption_->setChecked(true);

  recordHistory_ = new QCheckBox(this);
  recordHistory_->setObjectName(QStringLiteral("recordHistory"));
  deletePlaintexts_ = new QCheckBox(this);
  deletePlaintexts_->setObjectName(QStringLiteral("deletePlaintexts"));
  layout->addWidget(recordHistory_);
  layout->addWidget(deletePlaintexts_);

  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);

  // Two connections are enough: checking byDeadline_ unchecks byPeriod_ within their exclusive
  // group, and that change fires byPeriod_'s toggled signal.
  connect(limitCheck_, &QCheckBox::toggled, this, &CEncryptOptDlg::UpdateEnabled);
  connect(byPeriod_, &QRadioButton::toggled, this, &CEncryptOptDlg::UpdateEnabled);
}

void CEncryptOptDlg::Retranslate() {
  setWindowTitle(Text(TextId::LabelSettingForEncryption));
  recipientLabel_->setText(Mnemonic(TextId::HeadingAddress, 'A'));
  recipientList_->setHeaderLabels({Text(TextId::ListColumnName), Text(TextId::ListColumnMail),
                                   Text(TextId::KeyChainColumnHistory)});
  // Row i gets candidate i's yes/no text, which relies on rows and candidates_ matching one to
  // one.
  for (int i = 0; i < recipientList_->topLevelItemCount(); ++i) {
    recipientList_->topLevelItem(i)->setText(
        kColumnAuthKey,
        Text(candidates_[static_cast<size_t>(i)].authKey ? TextId::KeyChainHistoryYes
                                                         : TextId::KeyChainHistoryNo));
  }
  fileLabel_->setText(Mnemonic(TextId::HeadingFiles, 'F'));
  limitCheck_->setText(Mnemonic(TextId::LimitSetCheck, 'L'));
  byPeriod_->setText(Mnemonic(TextId::LimitByPeriod, 'P'));
  countLabel_->setText(Mnemonic(TextId::LimitCountLabel, 'N'));
  unitLabel_->setText(Mnemonic(TextId::LimitUnitLabel, 'U'));
  for (size_t i = 0; i < std::size(kUnits); ++i) {
    limitUnit_->setItemText(static_cast<int>(i), Text(kUnits[i].text));
  }
  byDeadline_->setText(Mnemonic(TextId::LimitByDeadline, 'D'));
  deadline_->setAccessibleName(Text(TextId::LimitByDeadline));
  fromEncryption_->setText(Mnemonic(TextId::LimitFromEncryption, 'E'));
  fromFirstDecryption_->setText(Mnemonic(TextId::LimitFromFirstDecryption, 'R'));
  recordHistory_->setText(Mnemonic(TextId::EncryptRecordHistory, 'H'));
  deletePlaintexts_->setText(Mnemonic(TextId::LabelDeleteAfterEncrypt, 'T'));
  buttons_->Retranslate();
}

void CEncryptOptDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CEncryptOptDlg::UpdateEnabled() {
  const bool limit = limitCheck_->isChecked();
  const bool period = byPeriod_->isChecked();
  // With the limit off, every limit control is disabled. With the limit on and the deadline
  // chosen, only the two kind buttons and the deadline edit stay enabled.
  byPeriod_->setEnabled(limit);
  byDeadline_->setEnabled(limit);
  limitCount_->setEnabled(limit && period);
  limitUnit_->setEnabled(limit && period);
  deadline_->setEnabled(limit && !period);
  // A deadline is a moment of its own; only a period can count from the first decryption.
  fromEncryption_->setEnabled(limit && period);
  fromFirstDecryption_->setEnabled(limit && period);
}

std::optional<uint32_t> CEncryptOptDlg::LimitSeconds() const {
  // With no limit this returns 0, which EncryptChoices reads as no limit. The no-limit case never
  // returns nullopt.
  if (!limitCheck_->isChecked()) return 0u;
  if (byPeriod_->isChecked()) {
    // The unit is looked up through the current combo index. For example, a count of 5 at index 3
    // asks RelativeLimitSeconds for 5 hours.
    return RelativeLimitSeconds(limitCount_->value(), kUnits[limitUnit_->currentIndex()].unit);
  }
  // The deadline is passed as seconds since the epoch, together with the program's clock. A
  // nullopt from this call is what accept reports as a deadline in the past.
  return DeadlineLimitSeconds(deadline_->dateTime().toSecsSinceEpoch(), CurrentClock().Now());
}

// Indexes outside the row range are skipped. Ticking only sets the check state and does not change
// the selection.
void CEncryptOptDlg::Tick(const std::vector<int>& indexes) {
  for (int index : indexes) {
    if (index >= 0 && index < recipientList_->topLevelItemCount()) {
      recipientList_->topLevelItem(index)->setCheckState(kColumnName, Qt::Checked);
    }
  }
}

void CEncryptOptDlg::accept() {
  EncryptChoices choices;
  // "Ticked" means checked in the name column, not selected. The indexes are collected in list
  // order.
  for (int i = 0; i < recipientList_->topLevelItemCount(); ++i) {
    if (recipientList_->topLevelItem(i)->checkState(kColumnName) == Qt::Checked) {
      choices.recipients.push_back(static_cast<size_t>(i));
    }
  }
  if (choices.recipients.empty()) {
    ShowProblem(this, Text(TextId::NoAddresseeSelected));
    return;
  }
  const std::optional<uint32_t> limit = LimitSeconds();
  // This check runs only after the recipient check, so when no recipient is ticked, only that
  // problem is shown.
  if (!limit) {
    ShowProblem(this, Text(TextId::LimitDeadlineInPast));
    return;
  }
  choices.limitSeconds = *limit;
  // "From first decryption" counts only for an enabled period limit. The radio button keeps its
  // checked state while disabled, so the condition is masked here.
  choices.limitFromFirstDecryption =
      limitCheck_->isChecked() && byPeriod_->isChecked() && fromFirstDecryption_->isChecked();
  choices.recordHistory = recordHistory_->isChecked();
  choices.deletePlaintexts = deletePlaintexts_->isChecked();
  // choices_ changes only on success, so a refused OK leaves any earlier choices untouched.
  choices_ = std::move(choices);
  QDialog::accept();
}

}  // namespace sorvane::gui
