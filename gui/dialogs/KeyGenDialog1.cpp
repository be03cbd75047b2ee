/*
 * Lets the user pick the folder for a new key set, and on OK checks it and resolves it before the
 * dialog closes. The constructor builds the text, a folder row with a browse button, and the
 * OK/Cancel row. Browse only refills the field. accept() checks the typed folder and asks
 * CKeySetCreator which key sets are already there. It calls QDialog::accept only after root_ and
 * chosen_ hold the result, so RootFolder and ChosenSet mean something only after exec returned
 * Accepted.
 */
#include "gui/dialogs/KeyGenDialog1.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>
#include <vector>

#include "gui/common/UiText.h"
#include "gui/dialogs/ExistKeySelectDlg.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/jobs/QtUserInterface.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CKeyGenDialog1::CKeyGenDialog1(const fs::path& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("keyGenDialog1"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("keyFolderText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);
  auto* row = new QHBoxLayout();
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("keyFolderLabel"));
  folder_ = new QLineEdit(PathText(folder), this);
  folder_->setObjectName(QStringLiteral("keyFolder"));
  folder_->setMinimumWidth(360);
  folderLabel_->setBuddy(folder_);
  browse_ = new QPushButton(this);
  browse_->setObjectName(QStringLiteral("browseButton"));
  // Without this the button could become the default while it has focus, and Enter would open the
  // picker instead of confirming the dialog.
  browse_->setAutoDefault(false);
  connect(browse_, &QPushButton::clicked, this, &CKeyGenDialog1::Browse);
  row->addWidget(folderLabel_);
  row->addWidget(folder_, 1);
  row->addWidget(browse_);
  layout->addLayout(row);
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);
  folder_->setFocus();
  Retranslate();
}

void CKeyGenDialog1::Browse() {
  // The picker starts at whatever the field holds now. Qt's own picker is used, not the
  // platform's.
  const QString chosen = QFileDialog::getExistingDirectory(
      this, Text(TextId::KeyGenFolderPickerTitle), folder_->text(),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // An empty result means the picker was cancelled, so the field keeps its text.
  if (!chosen.isEmpty()) folder_->setText(chosen);
}

void CKeyGenDialog1::accept() {
  CQtUserInterface ui;
  ui.SetWindow(this);
  // Surrounding spaces are dropped. The error_code keeps is_directory from throwing, so an
  // unreadable or empty path is refused as missing.
  const fs::path folder = PathOf(folder_->text().trimmed());
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    ui.Warn(Tr(TextId::ServiceWizardFolderMissing));
    folder_->setFocus();
    return;
  }
  const CKeySetCreator::ExistingKeySets existing = CKeySetCreator::FindExistingKeySets(folder);
  root_ = existing.rootFolder;
  // The field shows the resolved root, so a refusal or a reopened choice shows the folder that is
  // really used.
  folder_->setText(PathText(root_));
  // Cleared first, so that a set chosen on an earlier OK does not survive a later OK on a folder
  // without sets.
  chosen_.reset();
  if (existing.found()) {
    std::vector<std::string> names;
    for (const CKeySetCreator::ExistingKeySet& set : existing.sets) names.push_back(set.keyName);
    CExistKeySelectDlg choice(names, this);
    // Cancelling the set choice returns without accepting, so the folder dialog stays open.
    if (choice.exec() != QDialog::Accepted) return;
    // The names were pushed in the order of existing.sets, so the chosen row index is also the
    // index into sets.
    chosen_ = existing.sets[static_cast<size_t>(choice.Chosen())];
  }
  QDialog::accept();
}

void CKeyGenDialog1::Retranslate() {
  setWindowTitle(Text(TextId::KeyGenFolderTitle));
  text_->setText(Text(TextId::KeyGenFolderText));
  folderLabel_->setText(WithMnemonic(Text(TextId::KeyGenFolderLabel), QLatin1Char('F')));
  folder_->setAccessibleName(Text(TextId::KeyGenFolderLabel));
  browse_->setText(WithMnemonic(Text(TextId::ButtonBrowse), QLatin1Char('B')));
  buttons_->Retranslate();
}

void CKeyGenDialog1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
