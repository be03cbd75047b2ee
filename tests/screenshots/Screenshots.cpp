// Shows the desktop program's windows with sample data (a key set made in a scratch folder, a
// few recipients, files and containers) and saves a picture of each in both languages:
// sorvane-screenshots OUTPUT_FOLDER.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/keystore/KeySetCreator.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/AuthKeyLimitSetDlg.h"
#include "gui/dialogs/AuthkeyCompleteDlg.h"
#include "gui/dialogs/EncryptOptDlg.h"
#include "gui/dialogs/FerrolinkLoginDiag.h"
#include "gui/dialogs/KeyBackupDlg.h"
#include "gui/dialogs/OptionDlg.h"
#include "gui/dialogs/OwnAccountDiag.h"
#include "gui/dialogs/ProgressDiag.h"
#include "gui/dialogs/QrcodeViewDlg.h"
#include "gui/dialogs/ZqfAddresseeViewDlg.h"
#include "gui/dialogs/ZqfHistoryViewDlg.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/windows/HalvernDialogMini.h"
#include "gui/windows/HalvernDlg.h"
#include "gui/windows/KeyChainList.h"
#include "gui/wizards/WizardKeygenOnSrv.h"
#include "net/ServiceJob.h"
#include "net/ServiceSettings.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/OnlineService.h"

namespace fs = std::filesystem;
using namespace sorvane;

namespace {

// Shows and raises the window, then runs the event loop 20 times so layout and painting settle
// before the widget is grabbed. Prints "saved" or "FAILED" with the file name and returns whether
// the PNG was written.
bool Save(QWidget& window, const fs::path& file) {
  window.show();
  window.raise();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  const bool saved = window.grab().save(QString::fromStdString(file.string()), "PNG");
  std::printf("%s %s\n", saved ? "saved" : "FAILED", file.c_str());
  return saved;
}

// Saves each modal window that action opens, in turn, as files[i], then answers it: a message
// box with its first button (Yes), a dialog by closing it.
bool SaveModals(const std::vector<fs::path>& files, const std::function<void()>& action) {
  // next counts the modal windows saved so far and indexes files.
  size_t next = 0;
  bool saved = true;
  QTimer poll;
  // The timer fires inside the modal event loop that action starts, so each new modal window is
  // seen while action is still blocked in it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Once every listed file is taken, further modal windows are left alone.
    if (modal == nullptr || next >= files.size()) return;
    // Save is called first, so a failed earlier picture does not skip this one.
    saved = Save(*modal, files[next++]) && saved;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The first button of each message box is clicked, so a Yes-first question is answered Yes.
      box->buttons().front()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  });
  // Polls every 50 ms. The timer is destroyed when the function returns, so it never outlives the
  // captured locals.
  poll.start(50);
  action();
  // True only when each picture saved and exactly as many modal windows appeared as files were
  // listed.
  return saved && next == files.size();
}

// Alice's key set with a few correspondents in her recipient list.
bool PrepareKeys(const fs::path& app) {
  gui::CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, app);
  // A first session must load before a key set can be created in the scratch folder.
  if (session.Load() != usecases::SessionStatus::Open) return false;
  CKeySetCreator creator(session.Keys(), session.Store(), quiet);
  CKeySetCreator::Request request;
  request.name = "alice";
  request.owner = "山田 花子";
  request.mail = "hanako@example.jp";
  if (creator.Create(request).status != CKeySetCreator::kCreated) return false;
  // A second session opens the set that Create just made. The first row of its member table is
  // then copied as a template for the three extra entries.
  usecases::CKeyStoreSession open(quiet, app);
  if (open.OpenSelected() != usecases::SessionStatus::Open) return false;
  UserData entry = open.Keys().MemberTable().front();
  for (const char* name : {"佐藤 一郎", "Bob Marley", "鈴木 次郎"}) {
    entry.name = name;
    entry.mail = std::string(name[0] == 'B' ? "bob" : "user") + "@example.org";
    open.Keys().AppendEntry(entry);
  }
  // SaveTables returns 0 on success.
  return open.Keys().SaveTables() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication is built before the argument check so it can remove Qt's own options from argc
  // and argv first.
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sorvane-screenshots OUTPUT_FOLDER\n");
    // Exit code 2 for a usage error, 1 for a failed preparation or picture.
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  // The process id makes the scratch folder unique to this run.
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
  // Every window is rebuilt inside the loop, so each language gets fresh windows with its own
  // texts.
  for (Language language : {Language::Japanese, Language::English}) {
    const std::string suffix = language == Language::Japanese ? "ja" : "en";
    gui::CHalvernDlg main(app);
    // The language menu, as a user switches it (the choice is saved with the settings).
    main.Run(language == Language::Japanese ? gui::Command::Japanese : gui::Command::English);
    main.AddRequests(files);
    // Rows 1 and 2 are ticked only when the list is found and has more than two rows.
    auto* list = main.findChild<QTreeWidget*>(QStringLiteral("recipientList"));
    if (list != nullptr && list->topLevelItemCount() > 2) {
      list->topLevelItem(1)->setCheckState(0, Qt::Checked);
      list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    }
    // The "Save(...) && ok" pattern always takes the picture and keeps ok false once any picture
    // fails.
    ok = Save(main, out / ("main-window." + suffix + ".png")) && ok;
    // A key file put into the key list folder by hand, offered at the next start.
    const fs::path stray = app / "KeyList_alice" / "carol.vpub";
    // The own public key file is copied under another name, so the offer finds one unregistered
    // key and opens the two windows listed.
    fs::copy_file(app / "alice.vpub", stray, fs::copy_options::overwrite_existing);
    ok = SaveModals({out / ("unregistered-keys." + suffix + ".png"),
                     out / ("recipient-entry." + suffix + ".png")},
                    [&] { main.OfferUnregisteredKeys(); }) &&
         ok;
    // The copy is removed, so the key list folder holds only registered keys again for the windows
    // that follow.
    fs::remove(stray);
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
    // A container of Alice's for Bob, made on 2026-03-02 with a one-week limit and opened
    // since by both.
    const std::vector<AddresseeRow> addressees = {{"Bob Marley", "bob@example.org"},
                                                  {"山田 花子", "hanako@example.jp"}};
    gui::ContainerHistory container{documents / "見積書.xlsx.zqf", {}, {}, addressees};
    // addressee indexes the addressees list, so it must be 0 or 1.
    const struct {
      uint16_t day, hour, minute;
      int32_t addressee, code;
    } entries[] = {{2, 9, 15, 0, 0}, {3, 10, 2, 0, 3}, {4, 17, 40, 1, 2}};
    for (const auto& e : entries) {
      HistoryRow row;
      row.time.wYear = 2026;
      row.time.wMonth = 3;
      row.time.wDay = e.day;
      row.time.wHour = e.hour;
      row.time.wMinute = e.minute;
      row.addressee = e.addressee;
      row.code = e.code;
      row.name = addressees[static_cast<size_t>(e.addressee)].name;
      row.mail = addressees[static_cast<size_t>(e.addressee)].mail;
      container.rows.push_back(row);
    }
    // 7 * 24 * 3600 = 604800 seconds, one week, counted from the first row's time.
    container.limit.seconds = 7 * 24 * 3600;
    container.limit.created = container.rows.front().time;
    gui::CZqfHistoryViewDlg history({container});
    ok = Save(history, out / ("history-view." + suffix + ".png")) && ok;
    gui::CZqfAddresseeViewDlg addresseeView(container.path, addressees);
    ok = Save(addresseeView, out / ("addressee-view." + suffix + ".png")) && ok;

    // The service's windows, as the key status check shows them half-way.
    const ServiceSettings service = CurrentServiceSettings();
    gui::CProgressDiag progress;
    progress.setWindowTitle(gui::FromUtf8(CServiceJob::TitleOf(CServiceJob::kModeKeyStatus)));
    // Shows step 1 of 3 of the key status job.
    progress.ShowProgress(
        1, 3,
        CServiceJob::StatusTextFor(CServiceJob::kModeKeyStatus, 1, service.DisplayHostName()));
    ok = Save(progress, out / ("service-progress." + suffix + ".png")) && ok;
    gui::CFerrolinkLoginDiag login;
    login.setWindowTitle(gui::FromUtf8(service.DisplayHostName()));
    ok = Save(login, out / ("service-login." + suffix + ".png")) && ok;
    gui::COwnAccountDiag account(service.infoPageUrl);
    ok = Save(account, out / ("service-account." + suffix + ".png")) && ok;
    gui::CQuietUserInterface quiet;
    usecases::COnlineService online(quiet, service);
    gui::CWizardKeygenOnSrv wizard(online, quiet);
    ok = Save(wizard, out / ("server-key-wizard." + suffix + ".png")) && ok;
    gui::CKeyChainList keyList(app);
    // The encryption starter only calls done, so nothing is encrypted from the list window.
    keyList.SetEncryptStarter(
        [](const gui::ListEncryption&, std::function<void()> done) { done(); });
    // Open must succeed before the picture is taken. A failed Open skips it and makes ok false.
    ok = keyList.Open() && Save(keyList, out / ("recipient-list." + suffix + ".png")) && ok;
    gui::CAuthKeyLimitSetDlg expiry;
    ok = Save(expiry, out / ("auth-key-expiry." + suffix + ".png")) && ok;
    gui::CAuthkeyCompleteDlg completion(
        {documents / "bob.vpub", "alicePrivate.vpri", documents / "bob))alice-auth.vpub"});
    ok = Save(completion, out / ("auth-key-complete." + suffix + ".png")) && ok;
    gui::CKeyBackupDlg backup(app);
    ok = Save(backup, out / ("key-backup." + suffix + ".png")) && ok;
    // ForOwnKey can return null, and barcode is checked before it is dereferenced.
    const std::unique_ptr<gui::CQrcodeViewDlg> barcode = gui::CQrcodeViewDlg::ForOwnKey(
        quiet, usecases::KeyFilesFromSettings(app).publicKey, [](QWidget*) {});
    ok = barcode && Save(*barcode, out / ("barcode." + suffix + ".png")) && ok;
  }
  std::error_code ec;
  // The error_code form keeps a failed cleanup from throwing at exit.
  fs::remove_all(app, ec);
  // Exit code 0 only when every picture in both languages was saved.
  return ok ? 0 : 1;
}
