#pragma once
// CQrcodeViewDlg: the barcode window. It shows the barcode of the user's own public key (the
// sentence and the service's registration page address for the key) one module to a pixel,
// with the address beside it, and offers to register the key with the service, to save the
// barcode as a bitmap file, to copy it to the clipboard, and to close.
//
// The registration is the service's key status check and registration flow; the window runs
// what its owner hands in and disables the button when it is handed nothing.

#include <QDialog>
#include <QImage>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "qr/QrImage.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane {
class IUserInterface;
}

namespace sorvane::gui {

class CQtUserInterface;

class CQrcodeViewDlg : public QDialog {
  Q_OBJECT

 public:
  // Registers the window's key with the service; parent is the window.
  using RegisterKey = std::function<void(QWidget* parent)>;

  // mail and publicKey: the owner's address and key file (the registration's input);
  // pageUrl: the address the barcode carries; image: its barcode.
  CQrcodeViewDlg(std::string mail, std::filesystem::path publicKey, std::string pageUrl,
                 CQrImage image, RegisterKey registerKey, QWidget* parent = nullptr);
  ~CQrcodeViewDlg() override;

  // The window for the own public key under the service's current base address, or null
  // after ui told the user why there is none (no key file, not a key, no mail address, too
  // long for a barcode).
  static std::unique_ptr<CQrcodeViewDlg> ForOwnKey(IUserInterface& ui,
                                                   const std::filesystem::path& publicKey,
                                                   RegisterKey registerKey,
                                                   QWidget* parent = nullptr);

  void Retranslate();

  const std::string& Mail() const { return mail_; }
  const std::filesystem::path& PublicKey() const { return publicKey_; }
  const CQrImage& Image() const { return image_; }

  // The buttons' work.
  void Save();
  void Copy();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::string mail_;
  std::filesystem::path publicKey_;
  std::string pageUrl_;
  CQrImage image_;
  RegisterKey registerKey_;
  CQtUserInterface* ui_;

  QLabel* barcode_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QLineEdit* address_ = nullptr;
  QPushButton* register_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace sorvane::gui
