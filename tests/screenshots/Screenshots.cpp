// Shows the main window, the mini window, the options, the encryption dialog, the key backup
// window and the barcode window with sample data (a key set made in a scratch folder, a few
// recipients and files) and saves a picture of each in both languages:
// sorvane-screenshots OUTPUT_FOLDER.
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/keystore/KeySetCreator.h"
#include "gui/dialogs/EncryptOptDlg.h"
#include "gui/dialogs/KeyBackupDlg.h"
#include "gui/dialogs/OptionDlg.h"
#include "gui/dialogs/QrcodeViewDlg.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/windows/HalvernDialogMini.h"
#include "gui/windows/HalvernDlg.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace fs = std::filesystem;
using namespace sorvane;

namespace {

bool Save(QWidget& window, const fs::path& file) {
  window.show();
  window.raise();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  const bool saved = window.grab().save(QString::fromStdString(file.string()), "PNG");
  std::printf("%s %s\n", saved ? "saved" : "FAILED", file.c_str());
  return saved;
}

// Alice's key set with a few correspondents in her recipient list.
bool PrepareKeys(const fs::path& app) {
  gui::CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, app);
  if (session.Load() != usecases::SessionStatus::Open) return false;
  CKeySetCreator creator(session.Keys(), session.Store(), quiet);
  CKeySetCreator::Request request;
  request.name = "alice";
  request.owner = "山田 花子";
  request.mail = "hanako@example.jp";
  if (creator.Create(request).status != CKeySetCreator::kCreated) return false;
  usecases::CKeyStoreSession open(quiet, app);
  if (open.OpenSelected() != usecases::SessionStatus::Open) return false;
  UserData entry = open.Keys().MemberTable().front();
  for (const char* name : {"佐藤 一郎", "Bob Marley", "鈴木 次郎"}) {
    entry.name = name;
    entry.mail = std::string(name[0] == 'B' ? "bob" : "user") + "@example.org";
    open.Keys().AppendEntry(entry);
  }
  return open.Keys().SaveTables() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sorvane-screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const fs::path app = fs::temp_directory_path() / ("sorvane-shots-" + std::to_string(getpid()));
  fs::create_directories(app);
  if (!PrepareKeys(app)) {
    std::fprintf(stderr, "could not prepare the sample key set\n");
    return 1;
  }
  // Shown only, never opened.
  const fs::path documents = "/home/hanako/書類";
  const std::vector<fs::path> files = {documents / "見積書.xlsx", documents / "report-2026.pdf",
                                       documents / "写真"};
  bool ok = true;
  for (Language language : {Language::Japanese, Language::English}) {
    const std::string suffix = language == Language::Japanese ? "ja" : "en";
    gui::CHalvernDlg main(app);
    // The language menu, as a user switches it (the choice is saved with the settings).
    main.Run(language == Language::Japanese ? gui::Command::Japanese : gui::Command::English);
    main.AddRequests(files);
    auto* list = main.findChild<QTreeWidget*>(QStringLiteral("recipientList"));
    if (list != nullptr && list->topLevelItemCount() > 2) {
      list->topLevelItem(1)->setCheckState(0, Qt::Checked);
      list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    }
    ok = Save(main, out / ("main-window." + suffix + ".png")) && ok;
    gui::CHalvernDialogMini mini(main);
    ok = Save(mini, out / ("mini-window." + suffix + ".png")) && ok;
    gui::COptionDlg options(main.Store().Values());
    ok = Save(options, out / ("options." + suffix + ".png")) && ok;
    std::vector<gui::EncryptCandidate> candidates = {{"山田 花子", "hanako@example.jp", true},
                                                     {"佐藤 一郎", "user@example.org", true},
                                                     {"Bob Marley", "bob@example.org", true}};
    gui::CEncryptOptDlg encrypt(candidates, files, false);
    encrypt.Tick({2});
    ok = Save(encrypt, out / ("encryption-dialog." + suffix + ".png")) && ok;
    gui::CKeyBackupDlg backup(app);
    ok = Save(backup, out / ("key-backup." + suffix + ".png")) && ok;
    gui::CQuietUserInterface quiet;
    const std::unique_ptr<gui::CQrcodeViewDlg> barcode = gui::CQrcodeViewDlg::ForOwnKey(
        quiet, usecases::KeyFilesFromSettings(app).publicKey, [](QWidget*) {});
    ok = barcode && Save(*barcode, out / ("barcode." + suffix + ".png")) && ok;
  }
  std::error_code ec;
  fs::remove_all(app, ec);
  return ok ? 0 : 1;
}
