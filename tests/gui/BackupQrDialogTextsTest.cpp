// The key backup and barcode windows in both languages: every text switches at once, and each
// keyboard mnemonic is used once.
#include <gtest/gtest.h>

#include <QWidget>
#include <initializer_list>
#include <optional>
#include <vector>

#include "gui/dialogs/KeyBackupDlg.h"
#include "gui/dialogs/KeyRepairDlg.h"
#include "gui/dialogs/PubFileName.h"
#include "gui/dialogs/PubKey2QRChar.h"
#include "gui/dialogs/QRChar2PubKey.h"
#include "gui/dialogs/QRCodeFuncSelDlg.h"
#include "gui/dialogs/QrcodeViewDlg.h"
#include "qr/QrCode.h"
#include "tests/gui/DialogTestTools.h"
#include "tests/support/TempDir.h"

namespace sorvane::gui {
namespace {

TEST(BackupQrDialogTextsTest, EveryTextSwitchesLanguageAndEachMnemonicIsUsedOnce) {
  test::JapaneseAfterTest japanese;
  sorvane::test::TempDir app;
  // The encoding is checked first because the barcode dialog and the bitmap below dereference the
  // optional.
  const std::optional<CQrCode> code = CQrCode::Encode("https://ferrolink.example/d/?k=1");
  ASSERT_TRUE(code.has_value());
  CKeyBackupDlg backup(app.path());
  CKeyRepairDlg repair(app.path());
  CQrcodeViewDlg barcode("alice@example.org", app / "alice.vpub",
                         "https://ferrolink.example/d/?k=1", CQrImage(*code), [](QWidget*) {});
  CQRChar2PubKey import;
  CPubFileName name;
  CQRCodeFuncSelDlg functions(app / "alice.vpub", app / "barcode.bmp");
  const std::vector<uint8_t> bitmap = CQrImage(*code).BitmapFile();
  // The bitmap is written before the image window is built, and Loaded is expected true right
  // after construction, so the file must exist by then.
  sorvane::test::WriteAll(app / "barcode.bmp", bitmap);
  CPubKey2QRChar image(app / "barcode.bmp");
  EXPECT_TRUE(image.Loaded());
  // Each window is checked in both directions for texts that do not switch and for mnemonics used
  // twice. SCOPED_TRACE names the window in any failure.
  for (QWidget* window : std::initializer_list<QWidget*>{&backup, &repair, &barcode, &import, &name,
                                                         &functions, &image}) {
    SCOPED_TRACE(window->objectName().toStdString());
    test::ExpectRetextedBothWays(*window);
    test::ExpectUniqueMnemonicsBothWays(*window);
  }
}

}  // namespace
}  // namespace sorvane::gui
