/*
 * The name page: a labelled line edit and a note. validatePage hands the typed name, together with
 * the wizard's app and root folders, to CKeySetCreator::CheckKeyName. The wizard reads the
 * accepted name through KeyName.
 */
#include "gui/dialogs/KeygenWizard2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/keystore/KeySetCreator.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/jobs/QtUserInterface.h"

namespace sorvane::gui {

CKeygenWizard2::CKeygenWizard2(CKeygenWizard* wizard) : QWizardPage(wizard), wizard_(wizard) {
  setObjectName(QStringLiteral("keygenNamePage"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("keyNameLabel"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("keyName"));
  label_->setBuddy(name_);
  row->addWidget(label_);
  row->addWidget(name_, 1);
  layout->addLayout(row);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("keyNameNote"));
  note_->setWordWrap(true);
  layout->addWidget(note_);
  layout->addStretch(1);
}

// The text is taken untrimmed, so a leading space reaches the check and is judged there.
// toStdString gives UTF-8.
std::string CKeygenWizard2::KeyName() const { return name_->text().toStdString(); }

bool CKeygenWizard2::validatePage() {
  CQtUserInterface ui;
  // Messages from the check appear over the wizard window.
  ui.SetWindow(wizard_);
  const CKeySetCreator::NameCheck check =
      CKeySetCreator::CheckKeyName(ui, KeyName(), wizard_->AppFolder(), wizard_->RootFolder());
  // Only kNameAccepted lets the wizard go on; any other result keeps this page.
  if (check == CKeySetCreator::kNameAccepted) return true;
  name_->setFocus();
  // With the refused name selected, typing replaces it at once.
  name_->selectAll();
  return false;
}

void CKeygenWizard2::Retranslate() {
  setTitle(Text(TextId::KeySetWizardNameHeading));
  setSubTitle(Text(TextId::KeygenNamePrompt));
  label_->setText(WithMnemonic(Text(TextId::KeygenNameLabel), QLatin1Char('A')));
  name_->setAccessibleName(Text(TextId::KeygenNameLabel));
  note_->setText(Text(TextId::KeygenNameNote));
}

}  // namespace sorvane::gui
