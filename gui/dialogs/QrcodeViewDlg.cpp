/*
 * Shows the barcode of the user's own public key at one pixel per module, beside its text and a
 * read-only copy of the page address it carries. Buttons let the user register, save, copy and
 * close. ForOwnKey reads the key owner, builds the barcode under the current service base address
 * and makes the window; when it cannot, it reports why and returns null. Registration is whatever
 * callable the caller hands in, run with this window as parent. Saving writes the held CQrImage,
 * and copying renders that image at kQrBitmapScale.
 */
#include "gui/dialogs/QrcodeViewDlg.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "gui/common/QrPicture.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/BitmapSaveDialog.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/jobs/QtUserInterface.h"
#include "net/ServiceSettings.h"
#include "usecases/OwnKeyQr.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CQrcodeViewDlg::CQrcodeViewDlg(std::string mail, fs::path publicKey, std::string pageUrl,
                               CQrImage image, RegisterKey registerKey, QWidget* parent)
    : QDialog(parent),
      mail_(std::move(mail)),
      publicKey_(std::move(publicKey)),
      pageUrl_(std::move(pageUrl)),
      image_(std::move(image)),
      registerKey_(std::move(registerKey)),
      ui_(new CQtUserInterface(this)) {
  setObjectName(QStringLiteral("qrcodeViewWindow"));
  ui_->SetWindow(this);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  barcode_ = new QLabel(this);
  barcode_->setObjectName(QStringLiteral("barcode"));
  // One module, one pixel: the picture is drawn as it is, never scaled to the label.
  const QPixmap pixmap = QPixmap::fromImage(QrPicture(image_, 1));
  barcode_->setPixmap(pixmap);
  // The label is fixed to the pixmap's size, so the layout neither stretches nor crops the
  // barcode.
  barcode_->setFixedSize(pixmap.size());
  barcode_->setScaledContents(false);
  top->addWidget(barcode_, 0, Qt::AlignTop);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("barcodeText"));
  text_->setWordWrap(true);
  text_->setMinimumWidth(320);
  top->addWidget(text_, 1);
  layout->addLayout(top);

  auto* addressRow = new QHBoxLayout();
  addressLabel_ = new QLabel(this);
  addressLabel_->setObjectName(QStringLiteral("addressLabel"));
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("pageAddress"));
  address_->setReadOnly(true);
  address_->setText(FromUtf8(pageUrl_));
  // Putting the cursor at 0 shows the start of a long address rather than its end.
  address_->setCursorPosition(0);
  addressLabel_->setBuddy(address_);
  addressRow->addWidget(addressLabel_);
  addressRow->addWidget(address_, 1);
  layout->addLayout(addressRow);

  auto* buttons = new QHBoxLayout();
  register_ = new QPushButton(this);
  register_->setObjectName(QStringLiteral("registerKey"));
  register_->setEnabled(static_cast<bool>(registerKey_));
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("saveBarcode"));
  copy_ = new QPushButton(this);
  copy_->setObjectName(QStringLiteral("copyBarcode"));
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("closeButton"));
  close_->setDefault(true);
  for (QPushButton* button : {register_, save_, copy_}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  connect(register_, &QPushButton::clicked, this, [this] {
    // The window passes itself as parent to the registration callable.
    if (registerKey_) registerKey_(this);
  });
  connect(save_, &QPushButton::clicked, this, &CQrcodeViewDlg::Save);
  connect(copy_, &QPushButton::clicked, this, &CQrcodeViewDlg::Copy);
  // Close is the default button, so Enter ends the window as rejected.
  connect(close_, &QPushButton::clicked, this, &CQrcodeViewDlg::reject);
  // The tab order runs through the buttons first and reaches the address field last.
  setTabOrder(register_, save_);
  setTabOrder(save_, copy_);
  setTabOrder(copy_, close_);
  setTabOrder(close_, address_);
  Retranslate();
}

CQrcodeViewDlg::~CQrcodeViewDlg() = default;

std::unique_ptr<CQrcodeViewDlg> CQrcodeViewDlg::ForOwnKey(IUserInterface& ui,
                                                          const fs::path& publicKey,
                                                          RegisterKey registerKey,
                                                          QWidget* parent) {
  const usecases::QrKeyOwner owner =
      usecases::ReadQrKeyOwner(ui, publicKey, std::nullopt, std::nullopt);
  const std::string name = publicKey.string();
  // Each status other than Ready gets its own message and no window: a key file that cannot be
  // opened and a missing mail address are warnings, an invalid key is an error.
  switch (owner.status) {
    case usecases::QrKeyOwner::Status::Ready:
      break;
    case usecases::QrKeyOwner::Status::CannotOpenKey:
      ui.Warn(TrFormat(TextId::QrOwnKeyMissing, name.c_str()));
      return nullptr;
    case usecases::QrKeyOwner::Status::KeyInvalid:
      ui.Error(TrFormat(TextId::QrKeyFileInvalid, name.c_str()));
      return nullptr;
    case usecases::QrKeyOwner::Status::NoMail:
      ui.Warn(Tr(TextId::QrOwnMailMissing));
      return nullptr;
  }
  // The page address under the current settings' base URL goes into the barcode; a result with no
  // image is reported as content too long.
  usecases::OwnKeyBarcode barcode = usecases::MakeOwnKeyQr(owner, CurrentServiceSettings().baseUrl);
  if (!barcode.image) {
    ui.Error(Tr(TextId::QrContentTooLong));
    return nullptr;
  }
  // The window takes the owner's mail and key path as ReadQrKeyOwner returned them, along with the
  // barcode's URL and image.
  return std::make_unique<CQrcodeViewDlg>(owner.mail, owner.publicKey, barcode.url,
                                          std::move(*barcode.image), std::move(registerKey),
                                          parent);
}

void CQrcodeViewDlg::Retranslate() {
  setWindowTitle(Text(TextId::QrViewTitle));
  text_->setText(Text(TextId::QrViewText));
  barcode_->setAccessibleName(Text(TextId::QrViewBarcodeName));
  addressLabel_->setText(WithMnemonic(Text(TextId::QrViewLabelAddress), QLatin1Char('A')));
  address_->setAccessibleName(Text(TextId::QrViewLabelAddress));
  register_->setText(Text(TextId::QrViewRegister));
  save_->setText(Text(TextId::QrViewSave));
  copy_->setText(Text(TextId::QrViewCopy));
  close_->setText(Text(TextId::QrViewClose));
}

void CQrcodeViewDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CQrcodeViewDlg::Save() {
  // No file name is suggested, and when no file is chosen nothing is saved.
  const std::optional<fs::path> target = ChooseBitmapFile(this, *ui_, fs::path());
  if (!target) return;
  // The held image is written, not the pixmap shown on screen.
  image_.SaveBitmapFile(*target, *ui_);
}

void CQrcodeViewDlg::Copy() {
  // The clipboard gets a new rendering at kQrBitmapScale, not the one-pixel picture shown in the
  // window.
  QGuiApplication::clipboard()->setImage(QrPicture(image_, kQrBitmapScale));
}

}  // namespace sorvane::gui
