/*
 * Shows a barcode bitmap, loaded once from a file, in a fixed 256-pixel square. The user can close
 * the window with the wish to save, copy the picture to the clipboard, or cancel. A file that
 * cannot be read leaves the picture null: the area stays white and the save and copy buttons are
 * disabled. QRCodeFuncSelDlg::ShowImage checks Loaded before it runs the window.
 */
#include "gui/dialogs/PubKey2QRChar.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

CPubKey2QRChar::CPubKey2QRChar(std::filesystem::path bitmapFile, QWidget* parent)
    : QDialog(parent), bitmapFile_(std::move(bitmapFile)) {
  setObjectName(QStringLiteral("qrImageWindow"));
  // Loaded as BMP only; on failure picture_ stays null and Loaded is false.
  picture_.load(PathText(bitmapFile_), "BMP");

  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("imageText"));
  layout->addWidget(text_);
  pictureArea_ = new QLabel(this);
  pictureArea_->setObjectName(QStringLiteral("qrPicture"));
  pictureArea_->setFixedSize(kPictureSide, kPictureSide);
  // The area shows the picture's top left as it is: a larger picture is cut, never scaled.
  QPixmap area(kPictureSide, kPictureSide);
  // The white fill shows wherever the picture does not reach; a 200 x 200 picture leaves a
  // 56-pixel white band on the right and at the bottom.
  area.fill(Qt::white);
  if (!picture_.isNull()) {
    QPainter painter(&area);
    painter.drawImage(QPoint(0, 0), picture_, QRect(0, 0, kPictureSide, kPictureSide));
  }
  pictureArea_->setPixmap(area);
  layout->addWidget(pictureArea_, 0, Qt::AlignHCenter);

  auto* buttons = new QHBoxLayout();
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("saveToFile"));
  save_->setDefault(true);
  // With no picture there is nothing to save or copy.
  save_->setEnabled(Loaded());
  copy_ = new QPushButton(this);
  copy_->setObjectName(QStringLiteral("copyToClipboard"));
  copy_->setEnabled(Loaded());
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  for (QPushButton* button : {save_, copy_, cancel_}) buttons->addWidget(button);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, [this] {
    // Set before accept so SaveChosen is true once exec returns Accepted; the other buttons leave
    // it false.
    saveChosen_ = true;
    accept();
  });
  connect(copy_, &QPushButton::clicked, this, &CPubKey2QRChar::Copy);
  connect(cancel_, &QPushButton::clicked, this, &CPubKey2QRChar::reject);
  Retranslate();
}

void CPubKey2QRChar::Retranslate() {
  setWindowTitle(Text(TextId::QrImageTitle));
  text_->setText(Text(TextId::QrImageText));
  pictureArea_->setAccessibleName(Text(TextId::QrImagePictureName));
  save_->setText(Text(TextId::QrImageSave));
  copy_->setText(WithMnemonic(Text(TextId::QrImageCopy), QLatin1Char('P')));
  cancel_->setText(WithMnemonic(Text(TextId::QrImageCancel), QLatin1Char('N')));
}

void CPubKey2QRChar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CPubKey2QRChar::Copy() {
  // Guarded here as well because Copy is public and may be called when there is no picture.
  if (Loaded()) QGuiApplication::clipboard()->setImage(picture_);
}

}  // namespace sorvane::gui
