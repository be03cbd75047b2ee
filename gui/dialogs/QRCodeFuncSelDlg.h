#pragma once
// CQRCodeFuncSelDlg: the barcode functions window. It offers two choices: the barcode of the
// selected public key (the barcode image window for the bitmap file its owner made; saving
// copies that file to a place the user picks, "<key name>-QRCode.bmp" beside the key file
// offered first) and a key from a barcode reading (the import window).
//
// ForKey makes the bitmap for a key file: the barcode of the key's QR text form, the text a
// correspondent's phone reads and sends back to be rebuilt into the key file.

#include <QDialog>
#include <filesystem>
#include <memory>

class QLabel;
class QRadioButton;
class QTemporaryDir;

namespace sorvane {
class IUserInterface;
}

namespace sorvane::gui {

class COkCancelButtons;
class CQtUserInterface;

class CQRCodeFuncSelDlg : public QDialog {
  Q_OBJECT

 public:
  // keyFile: the selected key; bitmapFile: its barcode.
  CQRCodeFuncSelDlg(std::filesystem::path keyFile, std::filesystem::path bitmapFile,
                    QWidget* parent = nullptr);
  ~CQRCodeFuncSelDlg() override;

  // The window for keyFile with the bitmap of its barcode in a folder of its own (removed with
  // the window); null after ui told the user why there is none.
  static std::unique_ptr<CQRCodeFuncSelDlg> ForKey(IUserInterface& ui,
                                                   const std::filesystem::path& keyFile,
                                                   QWidget* parent = nullptr);

  void Retranslate();

  const std::filesystem::path& BitmapFile() const { return bitmapFile_; }

 protected:
  void changeEvent(QEvent* event) override;
  void accept() override;

 private:
  void ShowImage();

  std::filesystem::path keyFile_;
  std::filesystem::path bitmapFile_;
  std::unique_ptr<QTemporaryDir> ownFolder_;  // holds the bitmap ForKey made
  CQtUserInterface* ui_;

  QLabel* text_;
  QRadioButton* showImage_;
  QRadioButton* importKey_;
  COkCancelButtons* buttons_;
};

}  // namespace sorvane::gui
