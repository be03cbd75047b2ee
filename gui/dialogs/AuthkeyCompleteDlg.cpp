/*
 * Builds the end-of-authentication dialog: a wrapped text, a group box with the three key names in
 * bold and a note under each, a check box, and two buttons. The names are set once from the info
 * at construction. Every translatable text is set by Retranslate, which the constructor calls last
 * and changeEvent calls again on a language change. Both buttons accept the dialog. Answer
 * combines the sendMail_ flag, which only the mail button sets, with the check box state, so
 * Finish or closing the window both give sendMail false.
 */
#include "gui/dialogs/AuthkeyCompleteDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {
namespace {

// A file name in bold, its note below it.
QLabel* AddName(QGroupBox* box, QVBoxLayout* layout, const QString& objectName,
                const QString& text) {
  // The name text is given here and is never reset by Retranslate. It can be selected with the
  // mouse so the user can copy the file name.
  auto* name = new QLabel(text, box);
  name->setObjectName(objectName);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(name);
  return name;
}

// The note starts empty and Retranslate fills it. The left margin of 16 indents it under its name,
// and the bottom margin of 8 separates it from the next name.
QLabel* AddNote(QGroupBox* box, QVBoxLayout* layout, const QString& objectName) {
  auto* note = new QLabel(box);
  note->setObjectName(objectName);
  note->setWordWrap(true);
  note->setContentsMargins(16, 0, 0, 8);
  layout->addWidget(note);
  return note;
}

}  // namespace

CAuthkeyCompleteDlg::CAuthkeyCompleteDlg(AuthCompletionInfo info, QWidget* parent)
    : QDialog(parent), info_(std::move(info)) {
  setObjectName(QStringLiteral("authkeyCompleteDlg"));
  setMinimumWidth(460);
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("completeText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);

  files_ = new QGroupBox(this);
  files_->setObjectName(QStringLiteral("completeFiles"));
  auto* filesLayout = new QVBoxLayout(files_);
  // The received key and the auth key show only the file-name part of their paths, while the
  // private key shows its stored name converted from UTF-8.
  receivedName_ = AddName(files_, filesLayout, QStringLiteral("receivedKeyName"),
                          PathText(info_.receivedKey.filename()));
  receivedNote_ = AddNote(files_, filesLayout, QStringLiteral("receivedKeyNote"));
  privateName_ = AddName(files_, filesLayout, QStringLiteral("privateKeyName"),
                         FromUtf8(info_.privateKeyName));
  privateNote_ = AddNote(files_, filesLayout, QStringLiteral("privateKeyNote"));
  authKeyName_ = AddName(files_, filesLayout, QStringLiteral("authKeyName"),
                         PathText(info_.authKey.filename()));
  authKeyNote_ = AddNote(files_, filesLayout, QStringLiteral("authKeyNote"));
  layout->addWidget(files_);

  continue_ = new QCheckBox(this);
  continue_->setObjectName(QStringLiteral("continueAuthenticating"));
  layout->addWidget(continue_);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("buttons"));
  // The buttons are created with empty texts, which Retranslate supplies. Finish is the default,
  // so Enter ends the dialog with sendMail left false.
  finish_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  finish_->setObjectName(QStringLiteral("finishButton"));
  finish_->setDefault(true);
  mail_ = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
  mail_->setObjectName(QStringLiteral("sendMailButton"));
  connect(finish_, &QPushButton::clicked, this, &QDialog::accept);
  // The flag is set before accept, so Answer, read after exec returns, reports "Send Mail" rather
  // than Finish.
  connect(mail_, &QPushButton::clicked, this, [this] {
    sendMail_ = true;
    accept();
  });
  layout->addWidget(buttons);
  Retranslate();
}

// This is meant to be read after the dialog has ended. The check box is still owned by the dialog
// at that point, so its state is the one the user left.
AuthCompletionAnswer CAuthkeyCompleteDlg::Answer() const {
  AuthCompletionAnswer answer;
  answer.sendMail = sendMail_;
  answer.continueWithOthers = continue_->isChecked();
  return answer;
}

void CAuthkeyCompleteDlg::Retranslate() {
  setWindowTitle(Text(TextId::AuthCompleteTitle));
  text_->setText(Text(TextId::AuthCompleteText));
  files_->setTitle(Text(TextId::AuthCompleteFiles));
  receivedNote_->setText(Text(TextId::AuthNoteReceivedKey));
  privateNote_->setText(Text(TextId::AuthNotePrivateKey));
  authKeyNote_->setText(Text(TextId::AuthNoteAuthKey));
  // Of the visible texts, only the check box gets a mnemonic, on 'C'.
  continue_->setText(WithMnemonic(Text(TextId::ContinueAuthenticating), QLatin1Char('C')));
  finish_->setText(Text(TextId::KeygenFinishButton));
  mail_->setText(Text(TextId::AuthSendMailButton));
}

void CAuthkeyCompleteDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
