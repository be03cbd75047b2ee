/*
 * Storage page of the server key wizard: a folder field plus a button that opens the folder picker
 * through IUserInterface. Its Finish check passes the folder and the mail accepted on the login
 * page to COnlineService::ServerKeyFolderUsable. That is why it holds a reference to the login
 * page, not a copy of the mail. The folder is read from the field text each time it is asked for,
 * so typed and picked folders are handled the same way.
 */
#include "gui/wizards/ProppageSrvKeyGenStoredir.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/common/UserInterface.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/wizards/ProppageSrvKeyGenLogin.h"
#include "usecases/OnlineService.h"

namespace sorvane::gui {

CProppageSrvKeyGenStoredir::CProppageSrvKeyGenStoredir(usecases::COnlineService& service,
                                                       IUserInterface& ui,
                                                       const CProppageSrvKeyGenLogin& login,
                                                       QWidget* parent)
    : QWizardPage(parent), service_(service), ui_(ui), login_(login) {
  setObjectName(QStringLiteral("srvKeyGenStoredir"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("storeText"));
  layout->addWidget(text_);
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("folderLabel"));
  layout->addWidget(folderLabel_);
  auto* row = new QHBoxLayout;
  folderEdit_ = new QLineEdit(this);
  folderEdit_->setObjectName(QStringLiteral("keyFolder"));
  folderLabel_->setBuddy(folderEdit_);
  choose_ = new QPushButton(this);
  choose_->setObjectName(QStringLiteral("chooseFolder"));
  // Not auto-default, so Enter in the folder field goes to the wizard's default button instead of
  // opening the picker.
  choose_->setAutoDefault(false);
  row->addWidget(folderEdit_, 1);
  row->addWidget(choose_);
  layout->addLayout(row);
  layout->addStretch(1);
  connect(choose_, &QPushButton::clicked, this, &CProppageSrvKeyGenStoredir::ChooseFolder);
  Retranslate();
}

std::filesystem::path CProppageSrvKeyGenStoredir::Folder() const {
  return PathOf(folderEdit_->text());
}

void CProppageSrvKeyGenStoredir::Retranslate() {
  setTitle(Text(TextId::ServiceWizardStoreHeading));
  text_->setText(Text(TextId::ServiceWizardStoreText));
  folderLabel_->setText(
      WithMnemonic(Text(TextId::ServiceWizardStoreFolderLabel), QLatin1Char('K')));
  folderEdit_->setAccessibleName(Text(TextId::ServiceWizardStoreFolderLabel));
  choose_->setText(WithMnemonic(Text(TextId::ServiceWizardChooseFolderButton), QLatin1Char('C')));
}

void CProppageSrvKeyGenStoredir::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QWizardPage::changeEvent(event);
}

void CProppageSrvKeyGenStoredir::ChooseFolder() {
  FileChoice request;
  request.mode = FileChoice::Mode::ChooseFolder;
  request.title = Tr(TextId::ServiceWizardChooseFolderTitle);
  // The picker starts from the folder currently typed.
  request.suggested = Folder();
  const std::optional<std::filesystem::path> chosen = ui_.ChooseFile(request);
  // A cancelled picker leaves the field as it was.
  if (chosen) folderEdit_->setText(PathText(*chosen));
}

bool CProppageSrvKeyGenStoredir::validatePage() {
  // The login page comes before this one and only lets the wizard go on after a successful login,
  // so login_.Mail() holds the accepted address here.
  if (!service_.ServerKeyFolderUsable(Folder(), login_.Mail())) {
    // The page stays with the cursor back in the folder field.
    folderEdit_->setFocus();
    return false;
  }
  return true;
}

}  // namespace sorvane::gui
