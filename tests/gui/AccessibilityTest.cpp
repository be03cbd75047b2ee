// Every control of the windows can be named by a screen reader: a visible text, an accessible
// name, or a label whose buddy it is.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <memory>

#include "core/container/TransferChoice.h"
#include "gui/common/UiLanguage.h"
#include "gui/dialogs/EncryptOptDlg.h"
#include "gui/dialogs/KeyBackupDlg.h"
#include "gui/dialogs/KeyRepairDlg.h"
#include "gui/dialogs/OptionDlg.h"
#include "gui/dialogs/PubFileName.h"
#include "gui/dialogs/PubKey2QRChar.h"
#include "gui/dialogs/QRChar2PubKey.h"
#include "gui/dialogs/QRCodeFuncSelDlg.h"
#include "gui/dialogs/QrcodeViewDlg.h"
#include "gui/dialogs/ZqfAddresseeViewDlg.h"
#include "gui/dialogs/ZqfHistoryViewDlg.h"
#include "gui/dialogs/ZqfSelectDlg.h"
#include "gui/dialogs/ZqfTransferDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/windows/HalvernDialogMini.h"
#include "gui/windows/HalvernDlg.h"
#include "tests/gui/DesktopFixture.h"

namespace sorvane::test {
namespace {

// The controls of root that nothing names, by object name.
QStringList Unnamed(QWidget& root) {
  // A widget that some label names as its buddy counts as named by that label. A field beside such
  // a label needs no accessible name of its own.
  QSet<const QWidget*> labelled;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (label->buddy() != nullptr) labelled.insert(label->buddy());
  }
  QStringList unnamed;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    // Parts that Qt builds inside a control (a spin box's line edit, a list's heading, whose
    // sections carry texts) are named through the control.
    if (widget->objectName().startsWith(QLatin1String("qt_"))) continue;
    // Only the direct parent is tested here. A widget nested deeper inside such a control is still
    // examined.
    if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
        qobject_cast<QComboBox*>(widget->parentWidget()) ||
        qobject_cast<QAbstractItemView*>(widget->parentWidget())) {
      continue;
    }
    // Only buttons, line edits, combo boxes, spin boxes, progress bars and item views count as
    // controls. Labels and plain containers are never reported.
    bool control = false;
    bool named = !widget->accessibleName().isEmpty() || labelled.contains(widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      control = true;
      // A button may also be named by its own text. The other controls need an accessible name or
      // a buddy label.
      named = named || !button->text().isEmpty();
    } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
               qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QProgressBar*>(widget) ||
               qobject_cast<QAbstractItemView*>(widget)) {
      control = true;
    }
    // isVisibleTo asks whether the widget would show while root is shown. A control hidden by a
    // parent panel is therefore not reported.
    if (control && !named && widget->isVisibleTo(&root)) {
      // Each entry reads as class name, a space, then object name. A control with an empty object
      // name is identified only by its class.
      unnamed << widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
    }
  }
  return unnamed;
}

TEST_F(DesktopTest, EveryControlOfEveryWindowHasANameInBothLanguages) {
  // Every window is built anew after the language is applied. Its texts therefore come from
  // construction in that language, not from a later switch.
  for (Language language : {Language::Japanese, Language::English}) {
    gui::ApplyUiLanguage(language);
    gui::CHalvernDlg main(alice.path());
    main.show();
    gui::CHalvernDialogMini mini(main);
    mini.show();
    gui::COptionDlg options(main.Store().Values());
    options.show();
    gui::CEncryptOptDlg encrypt({{"Bob Marley", "bob@example.org", true}}, {work / "a.txt"}, false);
    encrypt.show();
    // The container views, with what a container of Alice's for Bob holds.
    const std::vector<AddresseeRow> addressees = {{"Bob Marley", "bob@example.org"}};
    gui::CZqfSelectDlg selector(TextId::ViewWinSelectHistoryTitle, {}, nullptr);
    selector.show();
    gui::CZqfHistoryViewDlg history({{work / "a.txt.zqf", {}, {}, addressees}});
    history.show();
    gui::CZqfAddresseeViewDlg addresseeView(work / "a.txt.zqf", addressees);
    addresseeView.show();
    gui::CQuietUserInterface quiet;
    CTransferChoice choice(quiet);
    gui::CZqfTransferDlg transfer({work / "a.txt.zqf"}, choice);
    transfer.show();
    gui::CKeyBackupDlg backup(alice.path());
    backup.show();
    gui::CKeyRepairDlg repair(alice.path());
    repair.show();
    // The factory result is checked against null before show is called. ASSERT ends the test at
    // once instead of going on with a null pointer.
    const std::unique_ptr<gui::CQrcodeViewDlg> barcode =
        gui::CQrcodeViewDlg::ForOwnKey(main.Jobs().Ui(), alice / "alice.vpub", {});
    ASSERT_NE(barcode, nullptr);
    barcode->show();
    gui::CQRChar2PubKey qrImport;
    qrImport.show();
    gui::CPubFileName keyFileName;
    keyFileName.show();
    const std::unique_ptr<gui::CQRCodeFuncSelDlg> functions =
        gui::CQRCodeFuncSelDlg::ForKey(main.Jobs().Ui(), alice / "alice.vpub");
    ASSERT_NE(functions, nullptr);
    functions->show();
    // The image window takes the bitmap file that the function choice dialog names, so it can only
    // be built after that dialog.
    gui::CPubKey2QRChar image(functions->BitmapFile());
    image.show();
    // Each window's list of unnamed controls must be empty. The window's object name labels any
    // failure.
    for (QWidget* window : std::initializer_list<QWidget*>{
             &main, &mini, &options, &encrypt, &selector, &history, &addresseeView, &transfer,
             &backup, &repair, barcode.get(), &qrImport, &keyFileName, functions.get(), &image}) {
      EXPECT_EQ(Unnamed(*window), QStringList()) << window->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace sorvane::test
