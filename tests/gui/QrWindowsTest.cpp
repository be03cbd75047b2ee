// The barcode windows driven as a user drives them: the barcode of the own key is shown one
// module to a pixel, saved as a bitmap that an independent reader (zbar) reads back to the
// sentence and the registration page address, copied to the clipboard as an image; and a
// barcode reading pasted into the import window becomes the public-key file, or gets the
// message that says what is wrong with it.
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/PubFileName.h"
#include "gui/dialogs/QRChar2PubKey.h"
#include "gui/dialogs/QrcodeViewDlg.h"
#include "gui/jobs/QtUserInterface.h"
#include "gui/windows/HalvernDlg.h"
#include "qr/QrBarcode.h"
#include "qr/QrKeyText.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/RecordingUserInterface.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::FromUtf8;
using gui::Text;

std::string ReadBytes(const fs::path& file) { return DesktopTest::ReadFile(file); }

// Sorted, so that two listings of the same folder compare equal whatever order the directory
// yields.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Reads an unsigned 32-bit little-endian value. BMP headers store the width at byte 18 and the
// height at byte 22 in this form.
uint32_t Le32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// What zbar's reader finds in an image file, as the raw bytes of the symbol; nullopt when it
// finds nothing (or is not installed: the callers skip then).
std::optional<std::string> ZbarRead(const fs::path& image) {
  // --raw prints only the symbol data and -Sbinary keeps its bytes undecoded. -Sdisable followed
  // by -Sqrcode.enable limits the reader to QR symbols. A timeout, a crash or a non-zero exit all
  // give nullopt.
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                         QStringLiteral("-Sbinary"), QStringLiteral("-Sdisable"),
                                         QStringLiteral("-Sqrcode.enable"), gui::PathText(image)});
  if (!zbar.waitForFinished(30000) || zbar.exitStatus() != QProcess::NormalExit ||
      zbar.exitCode() != 0) {
    return std::nullopt;
  }
  const QByteArray out = zbar.readAllStandardOutput();
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

bool ZbarInstalled() {
  // Looks the program up on PATH only.
  return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

// A folder nothing can be written into for as long as the object lives: a read-only file
// system mounted on it for root (whom permissions do not stop), a folder without write
// permission otherwise. Ready() is false where neither works.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    // Permission bits do not stop root, so for root a read-only tmpfs is mounted over the folder,
    // and Ready() reports whether that mount worked.
    if (::geteuid() == 0) {
      mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
      ready_ = mounted_;
    } else {
      // The owner keeps read and search but loses write, so entries can be listed but not created.
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      ready_ = true;
    }
  }
  ~ReadOnlyFolder() {
    // The mount is removed first and write permission given back afterwards, so the temporary
    // folder can be deleted. The error_code overload keeps a failure from throwing in the
    // destructor.
    if (mounted_) ::umount(folder_.c_str());
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_all, ec);
  }
  bool Ready() const { return ready_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  bool ready_ = false;
};

class QrWindowsTest : public DesktopTest {
 protected:
  std::unique_ptr<gui::CQrcodeViewDlg> OwnKeyWindow(
      gui::CQrcodeViewDlg::RegisterKey registerKey = {}) {
    RecordingUserInterface ui;
    std::unique_ptr<gui::CQrcodeViewDlg> window =
        gui::CQrcodeViewDlg::ForOwnKey(ui, alice / "alice.vpub", std::move(registerKey));
    EXPECT_NE(window, nullptr) << testing::PrintToString(ui.MessageTexts());
    if (window) window->show();
    return window;
  }
  static QPushButton* Button(QWidget& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  static std::string Address(QWidget& window) {
    return window.findChild<QLineEdit*>(QStringLiteral("pageAddress"))->text().toStdString();
  }
  // The QR text form of Alice's public key, as a phone's reader sends it.
  std::string AliceReading() const {
    const std::string key = ReadBytes(alice / "alice.vpub");
    const std::optional<std::string> text =
        FormatQrKeyText(std::vector<uint8_t>(key.begin(), key.end()));
    EXPECT_TRUE(text.has_value());
    return text.value_or(std::string());
  }
  // Pastes text into the import window's field as a user does (clipboard, Ctrl+V).
  static void Paste(gui::CQRChar2PubKey& window, const std::string& text) {
    auto* field = window.findChild<QPlainTextEdit*>(QStringLiteral("qrReading"));
    ASSERT_NE(field, nullptr);
    field->clear();
    // This replaces whatever the clipboard held before.
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    field->setFocus();
    QTest::keySequence(field, QKeySequence::Paste);
  }
  // Types name into the key-file-name window and confirms it.
  static ModalScript::Step TypeName(const QString& name) {
    // name is captured by value because the step runs later, when the file-name window opens as a
    // modal. Return confirms the window as a user would.
    return [name](QWidget* modal) {
      auto* window = qobject_cast<gui::CPubFileName*>(modal);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->windowTitle(), QStringLiteral("PublicKey Filename"));
      auto* field = window->findChild<QLineEdit*>(QStringLiteral("keyFileName"));
      field->clear();
      QTest::keyClicks(field, name);
      QTest::keyClick(field, Qt::Key_Return);
    };
  }
};

// Run(ShowQrCode) opens the view window modally, and the script step inspects it and then closes
// it so that Run returns. A pixel counts as black when its gray level is below 128, and every
// pixel must match its module, so the label shows the image unscaled.
TEST_F(QrWindowsTest, ShowQrCodeOpensTheBarcodeWindowDrawnOneModuleToAPixel) {
  gui::CHalvernDlg main(alice.path());
  ModalScript answers;
  answers.Then([](QWidget* modal) {
    auto* window = qobject_cast<gui::CQrcodeViewDlg*>(modal);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("公開鍵2次元バーコード表示"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("barcodeText"))->text(),
              FromUtf8(Tr(TextId::QrViewText)));
    EXPECT_EQ(window->Mail(), "alice@example.org");
    auto* barcode = window->findChild<QLabel*>(QStringLiteral("barcode"));
    const int side = window->Image().Side();
    EXPECT_EQ(barcode->pixmap().size(), QSize(side, side));
    EXPECT_EQ(barcode->size(), QSize(side, side));
    const QImage drawn = barcode->pixmap().toImage();
    int wrong = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        wrong += (qGray(drawn.pixel(x, y)) < 128) != window->Image().IsBlack(x, y);
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Address(*window).rfind("https://ferrolink.example/d/?", 0), 0u) << Address(*window);
    // The main window hands it the service's key status check and registration.
    EXPECT_EQ(Button(*window, "registerKey")->text(), QStringLiteral("公開鍵を登録(&R)"));
    EXPECT_TRUE(Button(*window, "registerKey")->isEnabled());
    QTest::mouseClick(Button(*window, "closeButton"), Qt::LeftButton);
  });
  main.Run(gui::Command::ShowQrCode);
  EXPECT_TRUE(answers.Done());
}

TEST_F(QrWindowsTest, TheRegisterButtonRunsTheFlowItWasGivenForThisWindow) {
  QWidget* called = nullptr;
  std::unique_ptr<gui::CQrcodeViewDlg> window =
      OwnKeyWindow([&called](QWidget* parent) { called = parent; });
  ASSERT_NE(window, nullptr);
  QPushButton* button = Button(*window, "registerKey");
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(called, window.get());
  EXPECT_EQ(window->PublicKey(), alice / "alice.vpub");
}

TEST_F(QrWindowsTest, TheSavedBitmapReadsBackToTheSentenceAndThePageAddress) {
  if (!ZbarInstalled()) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
  std::unique_ptr<gui::CQrcodeViewDlg> window = OwnKeyWindow();
  ASSERT_NE(window, nullptr);
  ModalScript answers;
  // The script answers the save dialog with this name.
  answers.SaveAs(gui::PathText(work / "alice-qr"));  // ".bmp" is added
  QTest::mouseClick(Button(*window, "saveBarcode"), Qt::LeftButton);
  EXPECT_TRUE(answers.Done());
  const fs::path saved = work / "alice-qr.bmp";
  ASSERT_TRUE(fs::exists(saved));

  // A 1-bit bitmap of the image at twice its size.
  const std::string bmp = ReadBytes(saved);
  const uint32_t side = static_cast<uint32_t>(2 * window->Image().Side());
  // A 1-bit BMP row is padded to a multiple of 32 bits. For a side of 58 that is (58 + 31) / 32 *
  // 4 = 8 bytes per row, so 464 bytes of rows.
  const uint32_t rows = (side + 31) / 32 * 4 * side;
  // 62 bytes come before the rows: the 14-byte file header, the 40-byte info header and a
  // two-colour palette of 4 bytes per colour.
  ASSERT_EQ(bmp.size(), 62 + rows);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bmp, 18), side);
  EXPECT_EQ(Le32(bmp, 22), side);

  const std::optional<std::string> read = ZbarRead(saved);
  ASSERT_TRUE(read.has_value());
  const std::string address = Address(*window);
  // The symbol holds a sentence followed by the page address. The sentence is checked only where
  // Qt has a Shift_JIS decoder.
  EXPECT_EQ(*read, OwnKeyBarcodeContent(address));
  ASSERT_GT(read->size(), address.size());
  EXPECT_EQ(read->substr(read->size() - address.size()), address);
  QStringDecoder shiftJis("Shift_JIS");
  if (shiftJis.isValid()) {
    const QString sentence =
        shiftJis(QByteArray::fromStdString(read->substr(0, read->size() - address.size())));
    EXPECT_EQ(sentence,
              QStringLiteral("これは、フェロリンクのURLと登録する公開鍵情報(1024bit)です。"));
  }
}

// Answering No must leave the old file's bytes in place, and Yes must replace them with exactly
// BitmapFile(). In the read-only folder the save fails with the open-error message and no file
// appears. The read-only part is skipped where no such folder can be made, after the first two
// parts have already run.
TEST_F(QrWindowsTest, SavingOverAFileAsksFirstAndAFolderThatTakesNothingGetsFileOpenError) {
  std::unique_ptr<gui::CQrcodeViewDlg> window = OwnKeyWindow();
  ASSERT_NE(window, nullptr);
  const fs::path target = work / "taken.bmp";
  { std::ofstream(target) << "older picture"; }
  const QString question = FromUtf8(TrFormat(TextId::QrAskOverwriteFile, target.string().c_str()));
  {
    ModalScript answers;
    answers.SaveAs(gui::PathText(target)).Press("ButtonNo");
    QTest::mouseClick(Button(*window, "saveBarcode"), Qt::LeftButton);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{question});
    EXPECT_EQ(ReadBytes(target), "older picture");
  }
  {
    ModalScript answers;
    answers.SaveAs(gui::PathText(target)).Press("ButtonYes");
    QTest::mouseClick(Button(*window, "saveBarcode"), Qt::LeftButton);
    EXPECT_TRUE(answers.Done());
    const std::vector<uint8_t> expected = window->Image().BitmapFile();
    EXPECT_EQ(ReadBytes(target), std::string(expected.begin(), expected.end()));
  }

  const fs::path locked = work / "locked";
  ReadOnlyFolder readOnly(locked);
  if (!readOnly.Ready()) GTEST_SKIP() << "no read-only folder can be made here";
  ModalScript answers;
  answers.SaveAs(gui::PathText(locked / "qr.bmp")).Press("ButtonOk");
  QTest::mouseClick(Button(*window, "saveBarcode"), Qt::LeftButton);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral("ファイルオープンエラー")});
  EXPECT_TRUE(FilesIn(locked).empty());
}

TEST_F(QrWindowsTest, CopyPutsTheBarcodeOnTheClipboardAsAnImageAtTwiceItsSize) {
  std::unique_ptr<gui::CQrcodeViewDlg> window = OwnKeyWindow();
  ASSERT_NE(window, nullptr);
  // Text on the clipboard first means an image left from elsewhere cannot pass the check.
  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  QTest::mouseClick(Button(*window, "copyBarcode"), Qt::LeftButton);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  const int side = window->Image().Side();
  ASSERT_EQ(copied.size(), QSize(2 * side, 2 * side));
  int wrong = 0;
  for (int y = 0; y < 2 * side; ++y) {
    for (int x = 0; x < 2 * side; ++x) {
      // The copy is twice the size, so pixel (x, y) shows module (x / 2, y / 2).
      wrong += (qGray(copied.pixel(x, y)) < 128) != window->Image().IsBlack(x / 2, y / 2);
    }
  }
  EXPECT_EQ(wrong, 0);
  // Alt+C does the same from the keyboard.
  QGuiApplication::clipboard()->clear();
  // The window is made active first because the Alt+C shortcut reaches only the active window. The
  // loop then waits for the clipboard to hold an image of the right size.
  ShowActive(*window);
  QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil(
      [&] { return QGuiApplication::clipboard()->image().size() == QSize(2 * side, 2 * side); }));
}

TEST_F(QrWindowsTest, APastedReadingBecomesTheKeyFileWhateverTheCaseOfItsDigits) {
  const std::string reading = AliceReading();
  std::string lower = reading;
  // Only the key lines go to lower case; the header and end line stay as they are.
  const size_t first = lower.find('\n') + 1;
  const size_t last = lower.rfind(kQrKeyTextEnd);
  std::transform(lower.begin() + static_cast<long>(first), lower.begin() + static_cast<long>(last),
                 lower.begin() + static_cast<long>(first), [](char c) {
                   return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 });
  std::string mailed = "Fwd: key\r\n\r\n" + reading;
  // "Fwd: key\r\n\r\n" is 12 characters, so the search starts at the reading's first line break. A
  // '\r' is put before each '\n', and the next search starts at at + 2, past the inserted '\r' and
  // its '\n'.
  for (size_t at = mailed.find('\n', 12); at != std::string::npos; at = mailed.find('\n', at + 2)) {
    mailed.insert(at, "\r");
  }
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string aliceKey = ReadBytes(alice / "alice.vpub");
  gui::CQRChar2PubKey window;
  window.show();
  int n = 0;
  for (const Case& c : {Case{"as read", reading}, Case{"lower-case digits", lower},
                        Case{"in a mail with CR LF", mailed}}) {
    SCOPED_TRACE(c.name);
    // n gives each case its own name. The window adds "-authQR.vpub" to the typed name, so typing
    // ".../alice1" must write ".../alice1-authQR.vpub" with the original key's bytes.
    const fs::path name = work / ("alice" + std::to_string(++n));
    const fs::path file = work / ("alice" + std::to_string(n) + "-authQR.vpub");
    Paste(window, c.text);
    ModalScript answers;
    answers.Then(TypeName(gui::PathText(name))).Press("ButtonOk");
    QTest::mouseClick(Button(window, "makePublicKey"), Qt::LeftButton);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(),
              QStringList{FromUtf8(TrFormat(TextId::QrKeyFileMade, file.string().c_str()))});
    EXPECT_EQ(ReadBytes(file), aliceKey);
  }
}

TEST_F(QrWindowsTest, AnEmptyKeyFileNameIsAskedForAgain) {
  gui::CQRChar2PubKey window;
  window.show();
  Paste(window, AliceReading());
  ModalScript answers;
  // The empty name gets its message first, and then the name window is shown again. This time a
  // real name is typed and the file is made.
  answers.Then(TypeName(QString()))
      .Press("ButtonOk")
      .Then(TypeName(gui::PathText(work / "bob")))
      .Press("ButtonOk");
  QTest::mouseClick(Button(window, "makePublicKey"), Qt::LeftButton);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts().value(0),
            QStringLiteral("鍵ファイル名が未入力です。\nファイル名を入力してください"));
  EXPECT_TRUE(fs::exists(work / "bob-authQR.vpub"));
}

// A reading with 256 'A' digits between header and end is accepted in the other tests. Any other
// count, a character that is no digit, or full-width letters (256 characters but 260 bytes) give
// the too-short message. A missing header, or nothing between header and end, gives the paste
// request. No case may add a file to the work folder.
TEST_F(QrWindowsTest, AReadingThatIsNoKeyGetsItsMessageAndNothingIsWritten) {
  const std::string header = std::string(kQrKeyTextHeader) + "\n";
  const std::string end = std::string("\n") + kQrKeyTextEnd + "\n";
  const QString tooShort = QStringLiteral("読み取られた公開鍵の長さが短すぎます。");
  const QString missing = QStringLiteral(
      "iアプリから送信された公開鍵をテキストフィールドにコピー＆ペーストしてください");
  std::string foreign = std::string(256, 'A');
  foreign[100] = 'G';
  std::string fullWidth = std::string(254, 'A') + "ＡＢ";  // two characters of three bytes
  struct Case {
    const char* name;
    std::string text;
    QString message;
  };
  const Case cases[] = {
      {"255 digits", header + std::string(255, 'A') + end, tooShort},
      {"257 digits", header + std::string(257, 'A') + end, tooShort},
      {"a letter that is no digit", header + foreign + end, tooShort},
      {"full-width letters", header + fullWidth + end, tooShort},
      {"no header", std::string(256, 'A') + end, missing},
      {"nothing between header and end", header + end, missing},
      {"1 MB of text", std::string(1024 * 1024, 'x'), missing},
      {"1 MB of digits", header + std::string(1024 * 1024, 'A') + end, tooShort},
  };
  gui::CQRChar2PubKey window;
  window.show();
  const std::vector<fs::path> before = FilesIn(work.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paste(window, c.text);
    ModalScript answers;
    answers.Press("ButtonOk");
    QTest::mouseClick(Button(window, "makePublicKey"), Qt::LeftButton);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{c.message});
    EXPECT_EQ(FilesIn(work.path()), before);
  }
}

// Four modals follow in turn: the functions window with "show image" preselected, the image window
// (copy, then save), and the file dialog. The file dialog offers "<key name>-QRCode.bmp" in the
// key's folder, and Return accepts it. The saved barcode must read back as the key's text form,
// which is checked only where zbarimg is installed.
TEST_F(QrWindowsTest, TheFunctionsWindowShowsTheKeysBarcodeCopiesItAndSavesItBesideTheKey) {
  gui::CHalvernDlg main(alice.path());
  const fs::path suggested = alice / "alice-QRCode.bmp";
  QSize pictureSize;
  ModalScript answers;
  answers
      .Then([](QWidget* modal) {
        // The functions window closes itself after the window it opens.
        modal->setProperty(ModalScript::kTakenOver, true);
        ASSERT_EQ(modal->objectName(), QStringLiteral("qrFunctionsWindow"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("２次元バーコード処理機能"));
        EXPECT_TRUE(
            modal->findChild<QRadioButton*>(QStringLiteral("showBarcodeImage"))->isChecked());
        QTest::mouseClick(Button(*modal, "okButton"), Qt::LeftButton);
      })
      .Then([&](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("qrImageWindow"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("２次元バーコード生成完了"));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(Button(*modal, "copyToClipboard"), Qt::LeftButton);
        pictureSize = QGuiApplication::clipboard()->image().size();
        QTest::mouseClick(Button(*modal, "saveToFile"), Qt::LeftButton);
      })
      .Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The key's name with "-QRCode.bmp", in the key's folder, is offered first.
        EXPECT_EQ(gui::PathOf(dialog->directory().absolutePath()), alice.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("alice-QRCode.bmp"));
        QTest::keyClick(name, Qt::Key_Return);
      });
  main.ShowQrFunctions(alice / "alice.vpub");
  EXPECT_TRUE(answers.Done());
  ASSERT_TRUE(fs::exists(suggested));
  EXPECT_FALSE(pictureSize.isEmpty());
  EXPECT_EQ(ReadBytes(suggested).substr(0, 2), "BM");
  if (!ZbarInstalled()) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
  // The barcode carries the key's text form, which the import window turns back into the key.
  EXPECT_EQ(ZbarRead(suggested), std::optional<std::string>(AliceReading()));
}

TEST_F(QrWindowsTest, TheFunctionsWindowLeadsToTheImportWindow) {
  gui::CHalvernDlg main(alice.path());
  const std::string reading = AliceReading();
  ModalScript answers;
  // The functions window leads to the import window. There a pasted reading, the typed name
  // "from-phone" and the confirmation write a key file equal to the original. The last step closes
  // the import window once the message has been confirmed.
  answers
      .Then([](QWidget* modal) {
        modal->setProperty(ModalScript::kTakenOver, true);  // it closes after the import window
        QTest::mouseClick(modal->findChild<QRadioButton*>(QStringLiteral("importReading")),
                          Qt::LeftButton);
        QTest::mouseClick(Button(*modal, "okButton"), Qt::LeftButton);
      })
      .Then([&](QWidget* modal) {
        auto* window = qobject_cast<gui::CQRChar2PubKey*>(modal);
        ASSERT_NE(window, nullptr);
        Paste(*window, reading);
        QTest::mouseClick(Button(*window, "makePublicKey"), Qt::LeftButton);
      })
      .Then(TypeName(gui::PathText(work / "from-phone")))
      .Press("ButtonOk")
      .Then([](QWidget* modal) { modal->close(); });  // back on the import window: done
  main.ShowQrFunctions(alice / "alice.vpub");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(ReadBytes(work / "from-phone-authQR.vpub"), ReadBytes(alice / "alice.vpub"));
}

TEST_F(QrWindowsTest, AFileThatIsNoPublicKeyGetsNoBarcode) {
  gui::CHalvernDlg main(alice.path());
  const fs::path junk = MakeFile("junk.vpub", "not a key");
  ModalScript answers;
  answers.Press("ButtonOk");
  // The junk file gets only the invalid-key message, with its path, and no barcode window opens.
  main.ShowQrFunctions(junk);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            QStringList{FromUtf8(TrFormat(TextId::QrKeyFileInvalid, junk.string().c_str()))});
}

TEST_F(QrWindowsTest, TheWindowsReTextAtOnceOnALanguageSwitch) {
  std::unique_ptr<gui::CQrcodeViewDlg> view = OwnKeyWindow();
  ASSERT_NE(view, nullptr);
  gui::CQRChar2PubKey import;
  import.show();
  gui::CPubFileName name;
  name.show();
  // All three windows are open at once, and one language switch must re-text every one of them,
  // accessible names included, without reopening any.
  gui::ApplyUiLanguage(Language::English);
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Public key barcode"));
  EXPECT_EQ(Button(*view, "saveBarcode")->text(), QStringLiteral("&Save"));
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("barcode"))->accessibleName(),
            QStringLiteral("Barcode of your public key"));
  EXPECT_EQ(import.windowTitle(),
            QStringLiteral("Public key from a two-dimensional barcode reading"));
  EXPECT_EQ(Button(import, "makePublicKey")->text(), QStringLiteral("Make public key(&G)"));
  EXPECT_EQ(name.findChild<QLineEdit*>(QStringLiteral("keyFileName"))->accessibleName(),
            QStringLiteral("Key file name"));
  gui::ApplyUiLanguage(Language::Japanese);
  EXPECT_EQ(view->windowTitle(), QStringLiteral("公開鍵2次元バーコード表示"));
  EXPECT_EQ(Button(import, "makePublicKey")->text(), QStringLiteral("公開鍵生成(&G)"));
}

}  // namespace
}  // namespace sorvane::test
