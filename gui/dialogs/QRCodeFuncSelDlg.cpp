/*
 * Offers the two barcode functions for a selected key: showing its barcode image and importing a
 * key from a reading. ForKey builds the barcode from the key file and writes it as a bitmap into a
 * temporary folder. The window is made only after that write succeeds, and it then owns the
 * folder. accept runs the chosen function modally before the window closes. Saving the image
 * copies the bytes of that temporary bitmap to a file the user picks.
 */
#include "gui/dialogs/QRCodeFuncSelDlg.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/UiText.h"
#include "gui/dialogs/BitmapSaveDialog.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/dialogs/PubKey2QRChar.h"
#include "gui/dialogs/QRChar2PubKey.h"
#include "gui/jobs/QtUserInterface.h"
#include "platform/StagedFile.h"
#include "qr/QrKeyText.h"
#include "usecases/OwnKeyQr.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// Appended to the key's stem, so a key mykey.vpub gets mykey-QRCode.bmp in the same folder.
constexpr const char* kBitmapSuffix = "-QRCode.bmp";

// Reads a file whole; an open failure or a read error gives nothing, and an empty file gives an
// empty vector.
std::optional<std::vector<uint8_t>> ReadWhole(const fs::path& file) {
  QFile in(PathText(file));
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

CQRCodeFuncSelDlg::CQRCodeFuncSelDlg(fs::path keyFile, fs::path bitmapFile, QWidget* parent)
    : QDialog(parent),
      keyFile_(std::move(keyFile)),
      bitmapFile_(std::move(bitmapFile)),
      ui_(new CQtUserInterface(this)) {
  setObjectName(QStringLiteral("qrFunctionsWindow"));
  ui_->SetWindow(this);
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("functionsText"));
  text_->setWordWrap(true);
  showImage_ = new QRadioButton(this);
  showImage_->setObjectName(QStringLiteral("showBarcodeImage"));
  showImage_->setChecked(true);
  importKey_ = new QRadioButton(this);
  importKey_->setObjectName(QStringLiteral("importReading"));
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(text_);
  layout->addWidget(showImage_);
  layout->addWidget(importKey_);
  layout->addWidget(buttons_);
  Retranslate();
}

// Defined here, where QTemporaryDir is a complete type, because unique_ptr must be able to delete
// it.
CQRCodeFuncSelDlg::~CQRCodeFuncSelDlg() = default;

std::unique_ptr<CQRCodeFuncSelDlg> CQRCodeFuncSelDlg::ForKey(IUserInterface& ui,
                                                             const fs::path& keyFile,
                                                             QWidget* parent) {
  const usecases::KeyTextBarcode barcode = usecases::MakeKeyTextQr(keyFile);
  const std::string name = keyFile.string();
  // A key file that cannot be opened only gets a warning; one that opens but yields no barcode
  // image gets an error.
  if (barcode.status == QrKeyFileRead::CannotOpen) {
    ui.Warn(TrFormat(TextId::QrOwnKeyMissing, name.c_str()));
    return nullptr;
  }
  if (!barcode.image) {
    ui.Error(TrFormat(TextId::QrKeyFileInvalid, name.c_str()));
    return nullptr;
  }
  auto folder = std::make_unique<QTemporaryDir>();
  // If the temporary folder could not be made, the path is empty and no window is returned.
  const fs::path bitmap =
      folder->isValid() ? PathOf(folder->filePath(QStringLiteral("barcode.bmp"))) : fs::path();
  if (bitmap.empty() || !barcode.image->SaveBitmapFile(bitmap, ui)) return nullptr;
  auto window = std::make_unique<CQRCodeFuncSelDlg>(keyFile, bitmap, parent);
  // Moving the folder into the window keeps the bitmap on disk until the window is destroyed; by
  // default QTemporaryDir removes the folder at that point.
  window->ownFolder_ = std::move(folder);
  return window;
}

void CQRCodeFuncSelDlg::Retranslate() {
  setWindowTitle(Text(TextId::QrFunctionsTitle));
  text_->setText(Text(TextId::QrFunctionsText));
  showImage_->setText(WithMnemonic(Text(TextId::QrFunctionsShow), QLatin1Char('B')));
  importKey_->setText(WithMnemonic(Text(TextId::QrFunctionsImport), QLatin1Char('T')));
  buttons_->Retranslate();
}

void CQRCodeFuncSelDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CQRCodeFuncSelDlg::accept() {
  // The import window runs to its end and its outcome is not looked at; this window closes either
  // way.
  if (importKey_->isChecked()) {
    CQRChar2PubKey import(this);
    import.exec();
  } else {
    ShowImage();
  }
  QDialog::accept();
}

void CQRCodeFuncSelDlg::ShowImage() {
  CPubKey2QRChar image(bitmapFile_, this);
  // An unreadable bitmap is reported here instead of showing an empty image window.
  if (!image.Loaded()) {
    const std::string name = bitmapFile_.string();
    ui_->Error(TrFormat(TextId::QrImageBitmapUnreadable, name.c_str()));
    return;
  }
  // Only a close by the save button goes on to the file choice.
  if (image.exec() != QDialog::Accepted || !image.SaveChosen()) return;
  const fs::path suggested = keyFile_.parent_path() / (keyFile_.stem().string() + kBitmapSuffix);
  const std::optional<fs::path> target = ChooseBitmapFile(this, *ui_, suggested);
  if (!target) return;
  // The held file is copied whole or not at all.
  const std::optional<std::vector<uint8_t>> bytes = ReadWhole(bitmapFile_);
  // A failed read and a failed write get the same message.
  if (!bytes || !ReplaceFileWhole(*target, bytes->data(), bytes->size(), FileAccess::Shared)) {
    ui_->Error(Tr(TextId::QrFileOpenError));
  }
}

}  // namespace sorvane::gui
