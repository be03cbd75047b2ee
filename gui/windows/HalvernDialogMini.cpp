/*
 * Provides a small top-level window whose settings-menu actions pass their command to the main
 * window's Run. Dropped or chosen files go to main_.EncryptWithDialog. Place gets the position and
 * on-top flag from PlaceMiniWindow, using the settings, the frame size and the screen metrics.
 * moveEvent writes each later move to the settings and their file. The placing_ flag keeps the
 * moves that Place makes itself out of that saving. Closing is handed to the main window's close.
 */
#include "gui/windows/HalvernDialogMini.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"
#include "settings/MiniWindowPlacement.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CHalvernDialogMini::CHalvernDialogMini(CHalvernDlg& main)
    : QWidget(nullptr, Qt::Window), main_(main) {
  setObjectName(QStringLiteral("miniWindow"));
  setAcceptDrops(true);
  dropArea_ = new QLabel(this);
  dropArea_->setObjectName(QStringLiteral("miniDropArea"));
  dropArea_->setAlignment(Qt::AlignCenter);
  dropArea_->setFrameShape(QFrame::StyledPanel);
  dropArea_->setMinimumSize(220, 70);
  selectFile_ = new QPushButton(this);
  selectFile_->setObjectName(QStringLiteral("miniSelectFile"));
  openMain_ = new QPushButton(this);
  openMain_->setObjectName(QStringLiteral("miniOpenMain"));
  settingsButton_ = new QToolButton(this);
  settingsButton_->setObjectName(QStringLiteral("miniSettings"));
  settingsButton_->setPopupMode(QToolButton::InstantPopup);
  settingsMenu_ = new QMenu(this);
  settingsMenu_->setObjectName(QStringLiteral("miniSettingsMenu"));
  settingsButton_->setMenu(settingsMenu_);

  // Each action only forwards its command to main_.Run, which refuses Option while a job runs but
  // lets the language, about and help commands through.
  auto command = [this](const char* name, Command which) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, which] { main_.Run(which); });
    settingsMenu_->addAction(action);
    return action;
  };
  option_ = command("command304", Command::Option);
  auto* languages = new QActionGroup(this);
  japanese_ = command("command302", Command::Japanese);
  english_ = command("command303", Command::English);
  // The action group makes the two language entries exclusive; Retranslate ticks the current one.
  for (QAction* action : {japanese_, english_}) {
    action->setCheckable(true);
    languages->addAction(action);
  }
  about_ = command("command226", Command::About);
  help_ = command("command336", Command::HelpIndex);

  connect(selectFile_, &QPushButton::clicked, this, &CHalvernDialogMini::ChooseFiles);
  connect(openMain_, &QPushButton::clicked, this, [this] {
    main_.show();
    main_.raise();
    main_.activateWindow();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dropArea_);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(selectFile_);
  buttons->addWidget(openMain_);
  buttons->addWidget(settingsButton_);
  layout->addLayout(buttons);
  Retranslate();
}

void CHalvernDialogMini::Retranslate() {
  setWindowTitle(Text(TextId::TitleMiniMenu));
  dropArea_->setText(Text(TextId::LabelDropHere));
  dropArea_->setAccessibleName(Text(TextId::LabelDropHere));
  selectFile_->setText(Text(TextId::ButtonSelectFile));
  openMain_->setText(Text(TextId::ButtonMainWindow));
  settingsButton_->setText(WithMnemonic(Text(TextId::MenuSettings), QLatin1Char('S')));
  option_->setText(MenuText(TextId::MenuOption));
  japanese_->setText(MenuText(TextId::MenuJapanese));
  english_->setText(MenuText(TextId::MenuEnglish));
  about_->setText(MenuText(TextId::MenuAbout));
  help_->setText(MenuText(TextId::MenuHelp));
  (TheCatalogue().CurrentLanguage() == Language::Japanese ? japanese_ : english_)->setChecked(true);
}

void CHalvernDialogMini::Place() {
  const Settings& settings = main_.Store().Values();
  QScreen* screen = QGuiApplication::primaryScreen();
  ScreenMetrics metrics;
  if (screen != nullptr) {
    // Without a primary screen the metrics keep their default values.
    metrics.screenWidth = screen->geometry().width();
    // The work area stands for a maximised window's client area; the caption is the title bar.
    metrics.fullScreenHeight = screen->availableGeometry().height();
  }
  metrics.captionHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // The window is sized to its contents first, so that the frame size passed to PlaceMiniWindow is
  // current.
  adjustSize();
  const MiniWindowPlacement placement =
      PlaceMiniWindow(settings, frameGeometry().width(), frameGeometry().height(), metrics);
  // The flag change and the move below both raise move events, which moveEvent must not save.
  placing_ = true;
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != placement.topmost) {
    // Changing a window's flags hides it; it is shown again as it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, placement.topmost);
    // The window is shown again only if it was visible before the flags changed.
    if (shown) show();
  }
  move(placement.left, placement.top);
  placing_ = false;
}

void CHalvernDialogMini::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QWidget::changeEvent(event);
}

void CHalvernDialogMini::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves made by Place or while the window is hidden are not saved. Any other move updates the
  // in-memory settings and writes just the position to the settings file at once.
  if (placing_ || !isVisible()) return;
  Settings& settings = main_.Store().Values();
  settings.smallMenuPositionX = frameGeometry().left();
  settings.smallMenuPositionY = frameGeometry().top();
  SettingsStore::SaveMiniWindowPosition(SettingsFilePath(main_.AppFolder()),
                                        settings.smallMenuPositionX, settings.smallMenuPositionY);
}

void CHalvernDialogMini::closeEvent(QCloseEvent* event) {
  // Closing the mini window ends the program as closing the main window does.
  if (!main_.close()) {
    event->ignore();
    return;
  }
  event->accept();
}

void CHalvernDialogMini::dragEnterEvent(QDragEnterEvent* event) {
  // While a job runs the drag is not accepted, so no drop arrives.
  if (event->mimeData()->hasUrls() && !main_.Jobs().Busy()) event->acceptProposedAction();
}

void CHalvernDialogMini::dropEvent(QDropEvent* event) {
  std::vector<fs::path> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files are taken; a drop with none is left unaccepted and does nothing.
    if (url.isLocalFile()) paths.push_back(PathOf(url.toLocalFile()));
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  // EncryptWithDialog itself refuses while a job runs and asks for the recipients.
  main_.EncryptWithDialog(paths);
}

void CHalvernDialogMini::ChooseFiles() {
  const QStringList files =
      QFileDialog::getOpenFileNames(this, Text(TextId::ButtonSelectFile), QString(), QString(),
                                    nullptr, QFileDialog::DontUseNativeDialog);
  std::vector<fs::path> paths;
  for (const QString& file : files) paths.push_back(PathOf(file));
  // A cancelled file dialog gives no paths, so nothing is called and no "no files" warning
  // appears.
  if (!paths.empty()) main_.EncryptWithDialog(paths);
}

}  // namespace sorvane::gui
