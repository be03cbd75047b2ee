/*
 * Lets the user paste a barcode reading and turn it into a public-key file. MakePublicKey checks
 * the text, asks for a file name in a fresh CPubFileName window, and passes the text and name to
 * the import use case, which reports its outcomes through ui_. The loop repeats only while the use
 * case returns NameMissing.
 */
#include "gui/dialogs/QRChar2PubKey.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/PubFileName.h"
#include "gui/jobs/QtUserInterface.h"
#include "qr/QrKeyText.h"
#include "usecases/OwnKeyQr.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CQRChar2PubKey::CQRChar2PubKey(QWidget* parent) : QDialog(parent), ui_(new CQtUserInterface(this)) {
  setObjectName(QStringLiteral("qrImportWindow"));
  ui_->SetWindow(this);
  auto* layout = new QVBoxLayout(this);
  explanation_ = new QLabel(this);
  explanation_->setObjectName(QStringLiteral("importExplanation"));
  explanation_->setWordWrap(true);
  reading_ = new QPlainTextEdit(this);
  reading_->setObjectName(QStringLiteral("qrReading"));
  // Tab moves on to the button; the reading needs no tabs.
  reading_->setTabChangesFocus(true);
  // No wrapping, so each line of the reading shows as it was pasted.
  reading_->setLineWrapMode(QPlainTextEdit::NoWrap);
  explanation_->setBuddy(reading_);
  make_ = new QPushButton(this);
  make_->setObjectName(QStringLiteral("makePublicKey"));
  // The returned path is dropped here; only direct callers of MakePublicKey use it.
  connect(make_, &QPushButton::clicked, this, [this] { MakePublicKey(); });
  layout->addWidget(explanation_);
  layout->addWidget(reading_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(make_);
  layout->addLayout(buttons);
  reading_->setFocus();
  Retranslate();
  resize(560, 360);
}

void CQRChar2PubKey::Retranslate() {
  setWindowTitle(Text(TextId::QrImportTitle));
  explanation_->setText(Text(TextId::QrImportExplanation) + QLatin1Char('\n') +
                        Text(TextId::QrImportPasteHint));
  reading_->setAccessibleName(Text(TextId::QrImportTextName));
  make_->setText(WithMnemonic(Text(TextId::QrImportButton), QLatin1Char('G')));
}

void CQRChar2PubKey::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

fs::path CQRChar2PubKey::MakePublicKey() {
  const std::string text = reading_->toPlainText().toStdString();
  // A reading that is no complete key text gets its message without a name being asked for.
  if (ParseQrKeyText(text).result != QrKeyTextResult::Complete) {
    // The use case is still called, with an empty name, so the rejection message comes from it.
    usecases::ImportKeyFromQrReading(*ui_, text, std::string());
    return fs::path();
  }
  for (;;) {
    // A new name window is made each round, so every ask starts with an empty field.
    CPubFileName names(this);
    // Cancelling or closing the name window ends the import with nothing written.
    if (names.exec() != QDialog::Accepted) return fs::path();
    const QrImportOutcome outcome = usecases::ImportKeyFromQrReading(*ui_, text, names.Name());
    switch (outcome.status) {
      case QrImportStatus::NameMissing:
        continue;  // told; the name is asked for again
      case QrImportStatus::Written: {
        const std::string shown = outcome.path.string();
        // The written path is shown to the user before it is returned.
        ui_->Inform(TrFormat(TextId::QrKeyFileMade, shown.c_str()));
        return outcome.path;
      }
      // Every other status ends the loop with an empty path.
      default:
        return fs::path();
    }
  }
}

}  // namespace sorvane::gui
