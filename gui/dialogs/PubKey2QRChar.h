#pragma once
// CPubKey2QRChar: the barcode image window. It loads a bitmap file of a key's barcode and
// shows it in its picture area (256 x 256 pixels from the top left); "save to file" closes it
// with the wish to save, "cancel" without, and "copy to clipboard" puts the loaded picture on
// the clipboard.

#include <QDialog>
#include <QImage>
#include <filesystem>

class QLabel;
class QPushButton;

namespace sorvane::gui {

class CPubKey2QRChar : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPictureSide = 256;

  explicit CPubKey2QRChar(std::filesystem::path bitmapFile, QWidget* parent = nullptr);

  void Retranslate();

  // False when the bitmap file could not be read (the window then shows nothing to save).
  bool Loaded() const { return !picture_.isNull(); }
  // Whether the user chose to save (set when the window closed by its save button).
  bool SaveChosen() const { return saveChosen_; }
  void Copy();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::filesystem::path bitmapFile_;
  QImage picture_;
  bool saveChosen_ = false;

  QLabel* text_;
  QLabel* pictureArea_;
  QPushButton* save_;
  QPushButton* copy_;
  QPushButton* cancel_;
};

}  // namespace sorvane::gui
