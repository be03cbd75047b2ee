/*
 * A group box of three exclusive choices (desktop program, own command with its text field,
 * drafts) that maps to and from the mailCommand and mailDraftOnly settings. Load picks the button
 * from the settings, Apply writes the choice back, and Problem reports an own-command choice with
 * no usable command. The command field is enabled only while the own-command button is checked,
 * kept so by UpdateEnabled on every toggle.
 */
#include "gui/dialogs/MailProgramBox.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "usecases/MailProgramChoice.h"

namespace sorvane::gui {

CMailProgramBox::CMailProgramBox(QWidget* parent)
    : QGroupBox(parent),
      desktopProgram_(new QRadioButton(this)),
      ownCommand_(new QRadioButton(this)),
      command_(new QLineEdit(this)),
      drafts_(new QRadioButton(this)) {
  setObjectName(QStringLiteral("mailProgramGroup"));
  desktopProgram_->setObjectName(QStringLiteral("mailDesktopProgram"));
  ownCommand_->setObjectName(QStringLiteral("mailOwnCommand"));
  command_->setObjectName(QStringLiteral("mailCommand"));
  drafts_->setObjectName(QStringLiteral("mailDrafts"));
  // The group makes the three buttons mutually exclusive.
  auto* choice = new QButtonGroup(this);
  choice->addButton(desktopProgram_);
  choice->addButton(ownCommand_);
  choice->addButton(drafts_);
  auto* layout = new QGridLayout(this);
  layout->addWidget(desktopProgram_, 0, 0, 1, 2);
  layout->addWidget(ownCommand_, 1, 0);
  layout->addWidget(command_, 1, 1);
  layout->addWidget(drafts_, 2, 0, 1, 2);
  // The desktop program is the starting choice until Load replaces it.
  desktopProgram_->setChecked(true);
  connect(ownCommand_, &QRadioButton::toggled, this, &CMailProgramBox::UpdateEnabled);
  // Checking the desktop button does not toggle ownCommand_, so this call is what first disables
  // the command field.
  UpdateEnabled();
  Retranslate();
}

void CMailProgramBox::Load(const Settings& settings) {
  command_->setText(FromUtf8(settings.mailCommand));
  // Drafts wins over a stored command: with mailDraftOnly 1 and a command set, drafts is checked
  // and the command still shows in the field. Only the value 1 counts; any other value falls
  // through.
  if (settings.mailDraftOnly == 1) {
    drafts_->setChecked(true);
  } else if (!usecases::CommandWords(settings.mailCommand).empty()) {
    ownCommand_->setChecked(true);
  } else {
    desktopProgram_->setChecked(true);
  }
  UpdateEnabled();
}

void CMailProgramBox::Apply(Settings& settings) const {
  // With drafts checked the stored command is left untouched, so it is still there when own
  // command is chosen later.
  settings.mailDraftOnly = drafts_->isChecked() ? 1 : 0;
  if (ownCommand_->isChecked()) {
    settings.mailCommand = command_->text().trimmed().toStdString();
  } else if (desktopProgram_->isChecked()) {
    settings.mailCommand.clear();
  }
}

std::optional<QString> CMailProgramBox::Problem() const {
  // The untrimmed text is tested here, while Apply stores the trimmed one.
  if (ownCommand_->isChecked() && usecases::CommandWords(command_->text().toStdString()).empty()) {
    return Text(TextId::MailOptNoCommand);
  }
  return std::nullopt;
}

void CMailProgramBox::Retranslate() {
  setTitle(Text(TextId::MailOptGroup));
  desktopProgram_->setText(WithMnemonic(Text(TextId::MailOptDefault), QLatin1Char('X')));
  ownCommand_->setText(WithMnemonic(Text(TextId::MailOptCommand), QLatin1Char('U')));
  command_->setAccessibleName(Text(TextId::MailOptCommandName));
  drafts_->setText(WithMnemonic(Text(TextId::MailOptDraft), QLatin1Char('V')));
}

void CMailProgramBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QGroupBox::changeEvent(event);
}

void CMailProgramBox::UpdateEnabled() { command_->setEnabled(ownCommand_->isChecked()); }

}  // namespace sorvane::gui
