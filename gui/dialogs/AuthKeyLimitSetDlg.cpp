/*
 * Lets the user choose an expiry for an authentication key: none, a fixed period from a drop-down,
 * or a date. The constructor builds two nested radio choices. UpdateEnabled greys out the parts
 * the current choice does not use. accept turns the checked buttons into an ExpiryChoice stored in
 * choice_, and it refuses a date that yields no expiry. Retranslate fills every text and runs
 * again on each language change.
 */
#include "gui/dialogs/AuthKeyLimitSetDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <iterator>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/ProblemBox.h"
#include "platform/Clock.h"

namespace sorvane::gui {
namespace {

// The fixed periods, in the order of the drop-down (the first is selected).
struct PresetChoice {
  ExpiryPreset preset;
  TextId text;
};
constexpr PresetChoice kPresets[] = {
    {ExpiryPreset::OneMonth, TextId::AuthLimitOneMonth},
    {ExpiryPreset::OneYear, TextId::AuthLimitOneYear},
    {ExpiryPreset::EndOfYear, TextId::AuthLimitEndOfYear},
    {ExpiryPreset::EndOfFiscalYear, TextId::AuthLimitEndOfFiscalYear},
};

QString Mnemonic(TextId id, char key) { return WithMnemonic(Text(id), QLatin1Char(key)); }

}  // namespace

CAuthKeyLimitSetDlg::CAuthKeyLimitSetDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("authKeyLimitSetDlg"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("limitText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);

  noLimit_ = new QRadioButton(this);
  noLimit_->setObjectName(QStringLiteral("noLimit"));
  setLimit_ = new QRadioButton(this);
  setLimit_->setObjectName(QStringLiteral("setLimit"));
  layout->addWidget(noLimit_);
  layout->addWidget(setLimit_);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(24, 0, 0, 0);
  fromPresets_ = new QRadioButton(this);
  fromPresets_->setObjectName(QStringLiteral("fromPresets"));
  presets_ = new QComboBox(this);
  presets_->setObjectName(QStringLiteral("presets"));
  // Items are added empty and Retranslate gives them their texts in kPresets order, so item i
  // stands for kPresets[i].
  for (size_t i = 0; i < std::size(kPresets); ++i) presets_->addItem(QString());
  presets_->setCurrentIndex(0);
  direct_ = new QRadioButton(this);
  direct_->setObjectName(QStringLiteral("direct"));
  date_ = new QDateEdit(this);
  date_->setObjectName(QStringLiteral("limitDate"));
  date_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  date_->setCalendarPopup(true);
  // The date field starts at today's local date from the clock.
  const SYSTEMTIME today = CurrentClock().LocalNow();
  date_->setDate(QDate(today.wYear, today.wMonth, today.wDay));
  grid->addWidget(fromPresets_, 0, 0);
  grid->addWidget(presets_, 0, 1);
  grid->addWidget(direct_, 1, 0);
  grid->addWidget(date_, 1, 1);
  layout->addLayout(grid);

  // The two pairs of radio buttons share one parent: each pair is its own choice.
  auto* limitGroup = new QButtonGroup(this);
  limitGroup->addButton(noLimit_);
  limitGroup->addButton(setLimit_);
  auto* kindGroup = new QButtonGroup(this);
  kindGroup->addButton(fromPresets_);
  kindGroup->addButton(direct_);
  // Start state: no limit, and presets within a limit; the inner pair stays disabled until a limit
  // is chosen.
  noLimit_->setChecked(true);
  fromPresets_->setChecked(true);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("buttons"));
  run_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  run_->setObjectName(QStringLiteral("runButton"));
  run_->setDefault(true);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Each watched button toggles whenever its partner in the group is checked, so one button per
  // pair catches every change.
  connect(setLimit_, &QRadioButton::toggled, this, &CAuthKeyLimitSetDlg::UpdateEnabled);
  connect(fromPresets_, &QRadioButton::toggled, this, &CAuthKeyLimitSetDlg::UpdateEnabled);
  Retranslate();
  // Runs after the initial checks so that the inner choices start disabled.
  UpdateEnabled();
}

void CAuthKeyLimitSetDlg::Retranslate() {
  setWindowTitle(Text(TextId::AuthLimitTitle));
  text_->setText(Text(TextId::AuthLimitText));
  noLimit_->setText(Mnemonic(TextId::AuthLimitNone, 'N'));
  setLimit_->setText(Mnemonic(TextId::AuthLimitSet, 'S'));
  fromPresets_->setText(Mnemonic(TextId::AuthLimitFromPresets, 'P'));
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    presets_->setItemText(static_cast<int>(i), Text(kPresets[i].text));
  }
  presets_->setAccessibleName(Text(TextId::AuthLimitPresetList));
  direct_->setText(Mnemonic(TextId::AuthLimitDirect, 'D'));
  date_->setAccessibleName(Text(TextId::AuthLimitDateLabel));
  run_->setText(Mnemonic(TextId::AuthLimitRunButton, 'A'));
  cancel_->setText(Text(TextId::ButtonCancel));
}

void CAuthKeyLimitSetDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CAuthKeyLimitSetDlg::UpdateEnabled() {
  const bool limit = setLimit_->isChecked();
  fromPresets_->setEnabled(limit);
  direct_->setEnabled(limit);
  // With a limit and a direct date, the list is off and the date is on. With no limit, all four
  // inner widgets are off, but they keep their checked state for when a limit is chosen again.
  presets_->setEnabled(limit && fromPresets_->isChecked());
  date_->setEnabled(limit && direct_->isChecked());
}

void CAuthKeyLimitSetDlg::accept() {
  ExpiryChoice choice = ExpiryChoice::NoExpiry();
  // The inner choice is read only when a limit is set; with no limit it is ignored whatever it
  // holds.
  if (setLimit_->isChecked() && fromPresets_->isChecked()) {
    // The current index maps straight into kPresets because the items were added in that order and
    // index 0 is preselected.
    choice = ExpiryChoice::FromPreset(kPresets[presets_->currentIndex()].preset);
  } else if (setLimit_->isChecked()) {
    const QDate date = date_->date();
    choice = ExpiryChoice::FromDate(date.year(), date.month(), date.day());
    // A date for which ExpiryOfChoice gives nothing at the current time is refused with a message;
    // the dialog stays open and choice_ keeps its earlier value.
    if (!ExpiryOfChoice(choice, CurrentClock().Now())) {
      ShowProblem(this, Text(TextId::AuthLimitInPast));
      return;
    }
  }
  // Stored before the dialog closes, so it is set by the time the dialog reports Accepted.
  choice_ = choice;
  QDialog::accept();
}

}  // namespace sorvane::gui
