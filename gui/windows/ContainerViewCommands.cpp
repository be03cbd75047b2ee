/*
 * Both commands take the same route. A public entry returns at once while the runner is busy, and
 * Containers narrows the paths. A worker lambda then reads the containers, and a completion lambda
 * posts the dialog back to the event loop. Results pass between the two lambdas through objects
 * held by shared_ptr that both capture. Each early return calls done itself. Otherwise done is
 * left to the posted lambda, or is called directly when the runner refuses to start.
 */
#include "gui/windows/ContainerViewCommands.h"

#include <QTimer>
#include <QWidget>
#include <memory>

#include "core/container/AddresseeView.h"
#include "core/container/HistoryView.h"
#include "core/container/TransferChoice.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/ZqfHistoryViewDlg.h"
#include "gui/dialogs/ZqfSelectDlg.h"
#include "gui/dialogs/ZqfTransferDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/platform/MailDraftFolder.h"
#include "texts/Catalogue.h"
#include "usecases/ContainerTransfer.h"
#include "usecases/ContainerViews.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/MailDelivery.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// done may be an empty std::function; calling an empty one would throw std::bad_function_call.
void Finish(const std::function<void()>& done) {
  if (done) done();
}

}  // namespace

CContainerViewCommands::CContainerViewCommands(QWidget* window, CJobRunner& jobs,
                                               fs::path appFolder)
    : QObject(window), window_(window), jobs_(jobs), appFolder_(std::move(appFolder)) {}

std::vector<fs::path> CContainerViewCommands::Containers(const std::vector<fs::path>& paths,
                                                         bool choose, bool history) {
  // Without the selector the paths come back as given, even when there are none.
  if (!choose) return paths;
  CZqfSelectDlg selector(
      history ? TextId::ViewWinSelectHistoryTitle : TextId::ViewWinSelectTransferTitle, paths,
      window_);
  // Cancelling the selector yields an empty list, which callers take as "do nothing".
  if (selector.exec() != QDialog::Accepted) return {};
  return selector.Chosen();
}

void CContainerViewCommands::ShowHistory(const std::vector<fs::path>& paths, bool choose,
                                         std::function<void()> done) {
  if (jobs_.Busy()) return Finish(done);
  std::vector<fs::path> containers = Containers(paths, choose, true);
  if (containers.empty()) {
    // The warning is given only for paths handed over as given; with the selector, an empty list
    // means the user cancelled.
    if (!choose) jobs_.Ui().Warn(Tr(TextId::ViewWinNoContainerChosen));
    return Finish(done);
  }
  OpenHistories(std::move(containers), std::move(done));
}

void CContainerViewCommands::OpenHistories(std::vector<fs::path> containers,
                                           std::function<void()> done) {
  // The worker captures copies, not this, so it touches no member of this object.
  const fs::path appFolder = appFolder_;
  auto opened = std::make_shared<std::vector<ContainerHistory>>();
  auto work = [appFolder, containers, opened](IUserInterface& ui) {
    usecases::CKeyStoreSession session(ui, appFolder);
    usecases::CContainerViews views(ui, session);
    if (!views.LoadOwnKeys()) {
      if (views.OwnKeysUnreadable()) ui.Error(Tr(TextId::ViewWinOwnKeysUnreadable));
      return;
    }
    for (const fs::path& container : containers) {
      // Cancellation is checked between containers; histories opened before it are still shown.
      if (ui.CancelRequested()) return;
      CHistoryView history(ui);
      const usecases::CContainerViews::Shown shown = views.Open(
          container.string(),
          [&history](const fs::path& file, const OwnKeys& own) { return history.Open(file, own); });
      // A path that is not a file is reported and then skipped by the Opened test below.
      if (shown == usecases::CContainerViews::Shown::NotAFile) {
        ui.Error(TrFormat(TextId::FileNotFound, container.string().c_str()));
      }
      // RunEnded stops the whole loop; other results that are not Opened skip only this container.
      if (shown == usecases::CContainerViews::Shown::RunEnded) break;
      if (shown != usecases::CContainerViews::Shown::Opened) continue;
      // The addressee rows are left empty unless the second opening below succeeds.
      ContainerHistory entry{container, history.Rows(), history.LimitValues(), {}};
      // The addressee table comes from the same history block, opened the same way.
      CAddresseeView addressees(ui);
      // The container is opened a second time, through the same CContainerViews, for the addressee
      // view.
      if (views.Open(container.string(), [&addressees](const fs::path& file, const OwnKeys& own) {
            return addressees.Open(file, own);
          }) == usecases::CContainerViews::Shown::Opened) {
        entry.addressees = addressees.Rows();
      }
      opened->push_back(std::move(entry));
    }
  };
  // The view opens once the job has ended and the main window is usable again.
  auto show = [this, opened, done] {
    // The posted lambda uses this as its context object, so Qt drops it if this object is
    // destroyed first.
    QTimer::singleShot(0, this, [this, opened, done] {
      if (!opened->empty()) {
        // The collected histories are moved into the dialog, so the shared vector is not used
        // again.
        CZqfHistoryViewDlg view(std::move(*opened), window_);
        view.exec();
      }
      Finish(done);
    });
  };
  // A refused Start means that neither lambda will run, so done is called here.
  if (!jobs_.Start(work, show)) Finish(done);
}

void CContainerViewCommands::Transfer(const std::vector<fs::path>& paths, bool choose,
                                      std::function<void()> done) {
  if (jobs_.Busy()) return Finish(done);
  std::vector<fs::path> containers = Containers(paths, choose, false);
  if (containers.empty()) {
    if (!choose) jobs_.Ui().Warn(Tr(TextId::ViewWinNoContainerChosen));
    return Finish(done);
  }
  CollectAddressees(std::move(containers), std::move(done));
}

void CContainerViewCommands::CollectAddressees(std::vector<fs::path> containers,
                                               std::function<void()> done) {
  const fs::path appFolder = appFolder_;
  // The transfer reports through the runner's user interface, from the worker while the
  // containers are read and from the user-interface thread while the user chooses.
  auto transfer = std::make_shared<usecases::CContainerTransfer>(jobs_.Ui());
  // The worker fills the collection and the choose lambda reads it afterwards; neither touches it
  // at the same time.
  auto collection = std::make_shared<usecases::CContainerTransfer::Collection>();
  auto work = [appFolder, containers, transfer, collection](IUserInterface&) {
    // The key files are read from the settings in the worker, not when the command is given.
    const usecases::SelectedKeyFiles keys = usecases::KeyFilesFromSettings(appFolder);
    *collection = transfer->AddContainers(containers, keys.publicKey, keys.privateKey);
  };
  auto choose = [this, transfer, collection, done] {
    QTimer::singleShot(0, this, [this, transfer, collection, done] {
      IUserInterface& ui = jobs_.Ui();
      // Only unreadable own keys are reported here; any status other than Collected ends the
      // command quietly.
      if (collection->status == usecases::CContainerTransfer::Status::OwnKeysUnreadable) {
        ui.Error(Tr(TextId::ViewWinOwnKeysUnreadable));
      }
      if (collection->status != usecases::CContainerTransfer::Status::Collected) {
        return Finish(done);
      }
      CZqfTransferDlg selector(transfer->Containers(), transfer->Choice(), window_);
      if (selector.exec() != QDialog::Accepted) return Finish(done);
      std::vector<std::string> addresses;
      // Each address that fails IsUsableMailAddress is warned about and dropped; the others are
      // kept in the order chosen.
      for (const std::string& address : selector.Chosen()) {
        if (usecases::IsUsableMailAddress(address)) {
          addresses.push_back(address);
        } else {
          ui.Warn(TrFormat(TextId::ViewWinUnusableAddress, address.c_str()));
        }
      }
      // With no usable address left, the mail program is not started.
      if (addresses.empty()) return Finish(done);
      // The mail program's own result: its compose window, or the draft the user was told of.
      usecases::CMailDelivery delivery(ui);
      // Only a Composed result opens the draft folder; every other result ends the command without
      // it.
      if (delivery.Transfer(transfer->Containers(), addresses) ==
          usecases::CMailDelivery::Sent::Composed) {
        ShowMailDraftFolder(delivery.LastDraft());
      }
      Finish(done);
    });
  };
  if (!jobs_.Start(work, choose)) Finish(done);
}

}  // namespace sorvane::gui
