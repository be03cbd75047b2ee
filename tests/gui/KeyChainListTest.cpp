// The recipient list window driven as a user drives it: registering key files (chosen or
// dropped) through the entry dialog, changing, moving and deleting entries, folders, the
// recipient choice and the encryption for entries of a list folder, every refusal, and the
// language switch.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "core/keystore/KeyManager.h"
#include "core/keystore/RecipientListEditor.h"
#include "gui/common/UiText.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "gui/windows/KeyChainList.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CKeyChainList;
using gui::Text;

// Looks up a descendant by type and object name. A miss is recorded as a non-fatal failure that
// carries the name, and the null pointer is still handed back to the caller.
template <typename T>
T* Child(const QWidget* root, const char* name) {
  T* widget = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// A real left click on the named button. Any modal dialog the button opens runs inside this call
// and must already be answered by a ModalScript set up beforehand.
void Press(const QWidget* root, const char* button) {
  QTest::mouseClick(Child<QPushButton>(root, button), Qt::LeftButton);
}

// The entry dialog's answer: the texts typed, then "Add" (or "Change").
ModalScript::Step FillEntry(const QString& name, const QString& mail, const fs::path& folder = {}) {
  // Captures by value because the step runs later, once the dialog is up. The object-name check
  // makes a step that lands in any other modal window fail loudly instead of typing into it.
  return [=](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), QStringLiteral("keyChainListAdd"));
    Child<QLineEdit>(dialog, "entryName")->setText(name);
    Child<QLineEdit>(dialog, "entryMail")->setText(mail);
    // An empty folder leaves the folder the dialog proposed, so only callers that test the folder
    // refusal or a different target need to pass one.
    if (!folder.empty()) Child<QLineEdit>(dialog, "entryFolder")->setText(gui::PathText(folder));
    Press(dialog, "acceptButton");
  };
}

// Drops files on a widget as a file manager does.
void DropFiles(QWidget& target, const std::vector<fs::path>& files) {
  // Builds the same payload a file manager drags: one local-file URL per path, all in one drop.
  QMimeData data;
  QList<QUrl> urls;
  for (const fs::path& file : files) urls << QUrl::fromLocalFile(gui::PathText(file));
  data.setUrls(urls);
  // Both events aim at the centre of the target, so the window itself receives them and not one of
  // its edges.
  const QPoint where(target.width() / 2, target.height() / 2);
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  // A window that refuses the drag on entry never receives the drop, as in a real drag; the assert
  // returns from the helper before the drop is sent.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

// Carol, a third user, besides Alice and Bob; Alice's window on her recipient list.
class KeyChainListTest : public DesktopTest {
 protected:
  // Carol's key pair is made with the command-line tool in her own directory. The test stops at
  // once if that fails, since several tests need her keys.
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(RunCliTool(carol.path(), {"keygen", "carol", "--owner", "Carol King", "--email",
                                          "carol@example.org"}));
  }
  // Alice's top list folder. The checks below find member.dat, pubkey_member.dat and the
  // registered key files directly inside it.
  fs::path Top() const { return alice / "KeyList_alice"; }
  // Carol's auth key for the owner of publicKey, made in its own folder of the work area.
  fs::path CarolsAuthKeyFor(const fs::path& publicKey, const std::string& folder) const {
    // The public key is copied into its own folder below the work area because Carol's auth
    // command writes its result beside its input. For example, alice.vpub in "from-carol" yields
    // work/from-carol/alice))carol-auth.vpub.
    const fs::path received = work / folder / publicKey.filename();
    fs::create_directories(received.parent_path());
    fs::copy_file(publicKey, received);
    EXPECT_TRUE(RunCliTool(carol.path(), {"auth", received.string(), "--expiry", "none"}));
    return received.parent_path() / (publicKey.stem().string() + std::string("))carol-auth.vpub"));
  }
  // Copies Carol's public key only on the first call, since copy_file fails on an existing target;
  // later calls return the same path.
  fs::path CarolsPublicKey() const {
    const fs::path copy = work / "carol.vpub";
    if (!fs::exists(copy)) fs::copy_file(carol / "carol.vpub", copy);
    return copy;
  }
  // The window must open successfully and is shown active, so that key clicks and mnemonics reach
  // it. The caller owns it.
  std::unique_ptr<CKeyChainList> OpenList() {
    auto list = std::make_unique<CKeyChainList>(alice.path());
    EXPECT_TRUE(list->Open());
    ShowActive(*list);
    return list;
  }
  // The key file names of a list file of folder.
  static std::vector<std::string> Listed(const fs::path& folder, const char* file) {
    // The result of the load is not checked; the names come back in the order the list file holds
    // them.
    std::vector<UserData> table;
    CKeyManager::LoadListFile(folder / file, table);
    std::vector<std::string> names;
    for (const UserData& entry : table) names.push_back(entry.keyFileName);
    return names;
  }
  static bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  static QTreeWidget* Entries(const CKeyChainList& list) {
    return Child<QTreeWidget>(&list, "entryList");
  }
  // Top-level rows only, in display order, so row indexes match those of other columns.
  static QStringList Column(const CKeyChainList& list, int column) {
    QStringList texts;
    const QTreeWidget* entries = Entries(list);
    for (int i = 0; i < entries->topLevelItemCount(); ++i) {
      texts << entries->topLevelItem(i)->text(column);
    }
    return texts;
  }
  // Selects only the entries whose names are given.
  static void Select(CKeyChainList& list, const QStringList& names) {
    QTreeWidget* entries = Entries(list);
    entries->clearSelection();
    for (int i = 0; i < entries->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = entries->topLevelItem(i);
      if (names.contains(item->text(0))) {
        entries->setCurrentItem(item, 0, QItemSelectionModel::Select);
      }
    }
  }
  // Chooses a folder in the tree by its name.
  static void ChooseFolder(CKeyChainList& list, const QString& name) {
    // The name must match exactly one item anywhere in the tree, so a folder name used twice stops
    // the test. Making it current is what switches the window's entry list, as later checks of the
    // list show.
    auto* tree = Child<QTreeWidget>(&list, "folderTree");
    const QList<QTreeWidgetItem*> found =
        tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    tree->setCurrentItem(found.front());
  }
  // Bob's auth key for Alice, already registered in Alice's top list folder by the fixture.
  static constexpr const char* kBobsKey = "alice))bob-auth.vpub";

  // Carol's key directory, filled in SetUp.
  TempDir carol;
};

TEST_F(KeyChainListTest, TheListShowsEveryColumnAndTheSelfEntry) {
  auto list = OpenList();
  // The default language is Japanese, so the window's fixed texts are compared literally.
  EXPECT_EQ(list->windowTitle(), QStringLiteral("宛先リスト編集"));
  EXPECT_EQ(Child<QLabel>(list.get(), "listHeading")->text(),
            QStringLiteral("Alice Liddellさんの宛先リスト"));
  const QTreeWidgetItem* header = Entries(*list)->headerItem();
  QStringList headings;
  for (int c = 0; c < header->columnCount(); ++c) headings << header->text(c);
  EXPECT_EQ(headings, (QStringList{QStringLiteral("名前"), QStringLiteral("E-mail"),
                                   QStringLiteral("鍵ファイル名"), QStringLiteral("更新日時"),
                                   QStringLiteral("有効期限"), QStringLiteral("最終使用日")}));
  // The self entry comes first, then Bob, the one other registered entry.
  EXPECT_EQ(Column(*list, 0), (QStringList{QStringLiteral("自身のファイル暗号化用 (自分用)"),
                                           QStringLiteral("Bob Marley")}));
  EXPECT_EQ(Column(*list, 2),
            (QStringList{QStringLiteral("alice))alice-auth.vpub"), QString::fromLatin1(kBobsKey)}));
  // Neither key of the fixture has an expiry or has been used, so both rows show the same
  // placeholder texts.
  EXPECT_EQ(Column(*list, 4), (QStringList{Text(TextId::NoExpirySet), Text(TextId::NoExpirySet)}));
  EXPECT_EQ(Column(*list, 5), (QStringList{Text(TextId::NeverUsed), Text(TextId::NeverUsed)}));
  // The update time depends on when the fixture ran, so only its format is checked.
  for (const QString& updated : Column(*list, 3)) {
    EXPECT_TRUE(QDateTime::fromString(updated, QStringLiteral("yyyy/MM/dd HH:mm")).isValid())
        << updated.toStdString();
  }
  EXPECT_EQ(Child<QPushButton>(list.get(), "registerButton")->text(),
            QStringLiteral("新規登録(&R)"));
}

TEST_F(KeyChainListTest, RegisterTakesTheChosenKeyThroughTheEntryDialogAfterItsRefusals) {
  const fs::path carolsKey = CarolsAuthKeyFor(alice / "alice.vpub", "from-carol");
  auto list = OpenList();
  ModalScript answers;
  // The answers are used in order. The file dialog takes Carol's auth key, then the entry dialog
  // is filled three times, each refusal being closed with OK before the dialog comes back: first
  // with no name, then with no address, then with "/" as a folder outside the application's tree.
  // The fourth filling is accepted.
  answers.SaveAs(gui::PathText(carolsKey))
      .Then(FillEntry(QString(), QString()))
      .Press("ButtonOk")
      .Then(FillEntry(QStringLiteral("Carol King"), QString()))
      .Press("ButtonOk")
      .Then(FillEntry(QStringLiteral("Carol King"), QStringLiteral("carol@example.org"), "/"))
      .Press("ButtonOk")
      .Then(FillEntry(QStringLiteral("Carol King"), QStringLiteral("carol@example.org"), Top()));
  Press(list.get(), "registerButton");
  // Done shows that every scripted answer was used, so no dialog was skipped and none is left
  // unanswered.
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            (QStringList{Text(TextId::EntryNeedsName), Text(TextId::EntryNeedsMail),
                         Text(TextId::FolderMustBeBelowApp)}));
  EXPECT_TRUE(Column(*list, 0).contains(QStringLiteral("Carol King")));
  EXPECT_TRUE(Holds(Listed(Top(), "member.dat"), "alice))carol-auth.vpub"));
  EXPECT_TRUE(fs::exists(Top() / "alice))carol-auth.vpub"));
  // Registration moves the key file: the new copy is in the list folder and the chosen file is
  // gone.
  EXPECT_FALSE(fs::exists(carolsKey));
}

TEST_F(KeyChainListTest, DroppedKeyFilesAreRegisteredOrRefusedAsTheAddOperationSays) {
  const fs::path notAKey = MakeFile("notakey.vpub", "not a key");
  const fs::path forBob = CarolsAuthKeyFor(bob / "bob.vpub", "for-bob");
  const fs::path registeredCopy = work / "copy" / kBobsKey;
  fs::create_directories(registeredCopy.parent_path());
  fs::copy_file(Top() / kBobsKey, registeredCopy);
  auto list = OpenList();
  // Four drops the window refuses, each with its own message: Alice's own key, a file that is not
  // a key, a copy of Bob's auth key that is already registered, and Carol's auth key made for Bob
  // rather than for Alice.
  const struct {
    fs::path file;
    QString shown;
  } refusals[] = {
      {alice / "alice.vpub", Text(TextId::CannotRegisterOwnKey)},
      {notAKey, gui::FromUtf8(TrFormat(TextId::NotUsableKeyFile, "notakey.vpub"))},
      {registeredCopy, gui::FromUtf8(TrFormat(TextId::AlreadyRegisteredAuthKey, "Bob Marley"))},
      {forBob, Text(TextId::AuthKeyNotForMe)},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.file.string());
    ModalScript answers;
    answers.Press("ButtonOk");
    DropFiles(*list, {refusal.file});
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{refusal.shown});
    // After each refusal nothing has changed: member.dat still holds only the self entry and Bob,
    // and no public-key list has appeared.
    EXPECT_EQ(Listed(Top(), "member.dat").size(), 2u);
    EXPECT_TRUE(Listed(Top(), "pubkey_member.dat").empty());
  }

  // A plain public key goes through the same entry dialog but is listed in pubkey_member.dat, not
  // in member.dat.
  const fs::path carolsKey = CarolsPublicKey();
  ModalScript answers;
  answers.Then(FillEntry(QStringLiteral("Carol King"), QStringLiteral("carol@example.org")));
  DropFiles(*list, {carolsKey});
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(Listed(Top(), "pubkey_member.dat"), std::vector<std::string>{"carol.vpub"});
  EXPECT_TRUE(fs::exists(Top() / "carol.vpub"));
  // indexOf gives -1 for a missing name, so the assert stops the test before that index is used.
  const int row = static_cast<int>(Column(*list, 0).indexOf(QStringLiteral("Carol King")));
  ASSERT_GE(row, 0);
  EXPECT_EQ(Column(*list, 4)[row], Text(TextId::NoExpirySet));
  EXPECT_EQ(Column(*list, 5)[row], Text(TextId::NeverUsed));
}

TEST_F(KeyChainListTest, ChangeTakesTheNewTextsOfTheSelectedEntry) {
  auto list = OpenList();
  {
    // With no entry selected, Change only shows a refusal; no entry dialog opens.
    ModalScript answers;
    answers.Press("ButtonOk");
    Press(list.get(), "changeButton");
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::SelectEntryToChange)});
  }
  Select(*list, {QStringLiteral("Bob Marley")});
  QString shownName;
  ModalScript answers;
  // The entry dialog must open in change mode, prefilled with the selected entry's current name,
  // before the new texts are typed.
  answers.Then([&](QWidget* dialog) {
    shownName = Child<QLineEdit>(dialog, "entryName")->text();
    EXPECT_EQ(dialog->windowTitle(), Text(TextId::EntryChangeTitle));
    FillEntry(QStringLiteral("Robert Marley"), QStringLiteral("robert@example.org"))(dialog);
  });
  Press(list.get(), "changeButton");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(shownName, QStringLiteral("Bob Marley"));
  EXPECT_TRUE(Column(*list, 0).contains(QStringLiteral("Robert Marley")));
  std::vector<UserData> members;
  CKeyManager::LoadListFile(Top() / "member.dat", members);
  // Row 0 of member.dat is the self entry. Bob stays at row 1 under the same key file name, with
  // only his texts replaced.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].keyFileName, kBobsKey);
  EXPECT_EQ(members[1].name, "Robert Marley");
  EXPECT_EQ(members[1].mail, "robert@example.org");
}

TEST_F(KeyChainListTest, AFolderIsCreatedAnEntryMovedIntoItAndTheFolderDeleted) {
  auto list = OpenList();
  // Types the name key by key and accepts with Return, as a user would in the input dialog.
  auto typeFolderName = [](const QString& name) {
    return [name](QWidget* dialog) {
      EXPECT_EQ(dialog->objectName(), QStringLiteral("createFolderDialog"));
      EXPECT_EQ(qobject_cast<QInputDialog*>(dialog)->labelText(), Text(TextId::EnterFolderName));
      auto* edit = dialog->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      QTest::keyClicks(edit, name);
      QTest::keyClick(edit, Qt::Key_Return);
    };
  };
  {
    ModalScript answers;
    answers.Then(typeFolderName(QStringLiteral("a/b")))
        .Press("ButtonOk")
        .Then(typeFolderName(QStringLiteral("friends")));
    // A refused name ends that attempt, so a second press is needed for the valid name.
    Press(list.get(), "createFolderButton");
    Press(list.get(), "createFolderButton");
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::BadFolderName)});
  }
  ASSERT_TRUE(fs::is_directory(Top() / "friends"));

  auto* move = Child<QPushButton>(list.get(), "moveButton");
  {
    ModalScript answers;
    // Two refusals are expected: moving with nothing selected, and pasting into the folder the
    // entry was cut from.
    answers.Press("ButtonOk").Press("ButtonOk");
    Press(list.get(), "moveButton");  // nothing selected
    Select(*list, {QStringLiteral("Bob Marley")});
    Press(list.get(), "moveButton");  // cut
    // After a cut the move button turns into a paste button until the paste succeeds.
    EXPECT_EQ(move->text(), QStringLiteral("貼り付け(&M)"));
    Press(list.get(), "moveButton");  // pasted where it came from
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(),
              (QStringList{Text(TextId::SelectEntryToMove), Text(TextId::MoveTargetIsSource)}));
  }
  // The cut survives the refused paste, so choosing the new folder and pressing once more pastes
  // Bob there.
  ChooseFolder(*list, QStringLiteral("friends"));
  EXPECT_TRUE(Column(*list, 0).isEmpty());
  Press(list.get(), "moveButton");
  EXPECT_EQ(move->text(), QStringLiteral("移動(&M)"));
  EXPECT_EQ(Column(*list, 0), QStringList{QStringLiteral("Bob Marley")});
  // The move carries both the list row and the key file: the entry and file now exist only under
  // "friends".
  EXPECT_EQ(Listed(Top() / "friends", "member.dat"), std::vector<std::string>{kBobsKey});
  EXPECT_FALSE(Holds(Listed(Top(), "member.dat"), kBobsKey));
  EXPECT_TRUE(fs::exists(Top() / "friends" / kBobsKey));
  EXPECT_FALSE(fs::exists(Top() / kBobsKey));

  // The Delete key in the folder tree deletes the chosen folder with what it holds.
  auto* tree = Child<QTreeWidget>(list.get(), "folderTree");
  // Key events reach the tree only if the window is active and the tree has focus; the focus
  // change is waited for because it arrives asynchronously.
  list->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
  tree->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
  ModalScript answers;
  answers.Press("ButtonYes");
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            QStringList{gui::FromUtf8(TrFormat(TextId::ConfirmDeleteFolder, "friends"))});
  EXPECT_FALSE(fs::exists(Top() / "friends"));
  // Once the chosen folder is gone, the window falls back to the top list folder.
  EXPECT_EQ(list->CurrentFolder().lexically_normal(), Top().lexically_normal());
}

TEST_F(KeyChainListTest, DeleteAsksForEachEntryAndWipesItsKeyFile) {
  // Carol is added with the command-line tool as a public-key entry, so the delete covers both
  // list files.
  ASSERT_TRUE(RunCliTool(alice.path(), {"recipients", "add", CarolsPublicKey().string(), "--name",
                                        "Carol King", "--email", "carol@example.org"}));
  auto list = OpenList();
  // The question for a single entry gives Bob's name in both places of the format.
  const QString askBob =
      gui::FromUtf8(TrFormat(TextId::ConfirmDeleteEntry, "Bob Marley", "Bob Marley"));
  {
    ModalScript answers;
    // First, with nothing selected, a refusal is shown; then, with Bob selected, the question is
    // answered No, so his key file must survive.
    answers.Press("ButtonOk").Press("ButtonNo");
    Entries(*list)->clearSelection();
    Press(list.get(), "deleteButton");
    Select(*list, {QStringLiteral("Bob Marley")});
    Press(list.get(), "deleteButton");
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), (QStringList{Text(TextId::SelectEntryToDelete), askBob}));
    EXPECT_TRUE(fs::exists(Top() / kBobsKey));
  }
  // Two entries: the four-button question; "全て削除" takes both.
  Select(*list, {QStringLiteral("Bob Marley"), QStringLiteral("Carol King")});
  ModalScript answers;
  // With two entries selected only one question is asked. Button index 3, the fourth of its
  // buttons, deletes every selected entry without further questions.
  answers.Choose(3);
  Press(list.get(), "deleteButton");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{askBob});
  EXPECT_EQ(Column(*list, 0), QStringList{QStringLiteral("自身のファイル暗号化用 (自分用)")});
  EXPECT_FALSE(fs::exists(Top() / kBobsKey));
  EXPECT_FALSE(fs::exists(Top() / "carol.vpub"));
  // Once Carol, its only entry, is deleted, the public-key list file no longer exists.
  EXPECT_FALSE(fs::exists(Top() / "pubkey_member.dat"));
}

TEST_F(KeyChainListTest, TheRecipientChoiceAddsAndRemovesAndRefusesAnEmptyChoice) {
  auto list = OpenList();
  // The starter calls done at once, so no encryption runs and only the recipient choice is
  // exercised.
  list->SetEncryptStarter([](const gui::ListEncryption&, std::function<void()> done) { done(); });
  QStringList chosen;
  ModalScript answers;
  // The first choice is confirmed empty and refused with an OK message, after which the choice
  // dialog opens again for the second step.
  answers
      .Then([](QWidget* choice) {
        EXPECT_EQ(choice->windowTitle(), Text(TextId::KeyListSelTitle));
        EXPECT_EQ(Child<QTreeWidget>(choice, "chosenList")->topLevelItemCount(), 0);
        Press(choice, "okButton");
      })
      .Press("ButtonOk")
      .Then([&](QWidget* choice) {
        // Adding Bob moves him from the candidates to the chosen list; removing him moves him
        // back, leaving two candidates again. Cancel then ends without encrypting.
        auto* candidates = Child<QTreeWidget>(choice, "candidateList");
        auto* picked = Child<QTreeWidget>(choice, "chosenList");
        const QList<QTreeWidgetItem*> bobs =
            candidates->findItems(QStringLiteral("Bob Marley"), Qt::MatchExactly);
        ASSERT_EQ(bobs.size(), 1);
        candidates->setCurrentItem(bobs.front());
        Press(choice, "addButton");
        for (int i = 0; i < picked->topLevelItemCount(); ++i) {
          chosen << picked->topLevelItem(i)->text(0);
        }
        EXPECT_TRUE(
            candidates->findItems(QStringLiteral("Bob Marley"), Qt::MatchExactly).isEmpty());
        picked->setCurrentItem(picked->topLevelItem(0));
        Press(choice, "removeButton");
        EXPECT_EQ(picked->topLevelItemCount(), 0);
        EXPECT_EQ(candidates->topLevelItemCount(), 2);
        Press(choice, "cancelButton");
      });
  // With no entry selected the choice opens with nothing chosen, which the first step checks.
  Entries(*list)->clearSelection();
  Press(list.get(), "encryptButton");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::NoRecipientChosen)});
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Bob Marley")});
}

TEST_F(KeyChainListTest, AFolderWithoutAuthKeysHasNobodyToEncryptFor) {
  // A folder made with the command-line tool holds no auth keys, so the window refuses before any
  // recipient choice opens.
  ASSERT_TRUE(RunCliTool(alice.path(), {"recipients", "mkdir", "empty"}));
  auto list = OpenList();
  list->SetEncryptStarter([](const gui::ListEncryption&, std::function<void()> done) { done(); });
  ChooseFolder(*list, QStringLiteral("empty"));
  ModalScript answers;
  answers.Press("ButtonOk");
  Press(list.get(), "encryptButton");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::NoAuthKeyRegistered)});
}

TEST_F(KeyChainListTest, EncryptionForAnEntryOfAListFolderMakesAContainerBobOpens) {
  // Bob's entry lives in the folder "friends".
  {
    // Bob's entry is moved into "friends" through the use-case layer. The session ends with this
    // scope, before the window opens the same key store.
    RecordingUserInterface ui;
    usecases::CKeyStoreSession session(ui, alice.path());
    ASSERT_EQ(session.OpenSelected(), usecases::SessionStatus::Open);
    CRecipientListEditor editor(session.Keys(), ui);
    ASSERT_TRUE(editor.CreateFolder("friends"));
    ASSERT_EQ(editor.MoveEntries({kBobsKey}, Top(), Top() / "friends"), 1);
  }
  // Fixing the clock makes the last-used time written after encryption an exact, known value.
  FakeClock clock(2026, 1, 15, 12, 0, 0);
  const fs::path secret = MakeFile("secret.txt", "for Bob from a list");
  gui::CHalvernDlg main(alice.path());
  CKeyChainList list(alice.path(), &main);
  // Unlike the other tests, the order reaches the main window's real encryption path, which runs
  // as a job and calls done when finished.
  list.SetEncryptStarter([&main](const gui::ListEncryption& order, std::function<void()> done) {
    main.EncryptFromList(order, std::move(done));
  });
  ASSERT_TRUE(list.Open());
  ShowActive(list);
  ChooseFolder(list, QStringLiteral("friends"));
  Select(list, {QStringLiteral("Bob Marley")});
  QStringList chosen;
  ModalScript answers;
  // The selected entry arrives already chosen. The file to encrypt is then picked, the options are
  // accepted, and the final count message is closed with OK.
  answers
      .Then([&](QWidget* choice) {
        auto* picked = Child<QTreeWidget>(choice, "chosenList");
        for (int i = 0; i < picked->topLevelItemCount(); ++i) {
          chosen << picked->topLevelItem(i)->text(0);
        }
        Press(choice, "okButton");
      })
      .SaveAs(gui::PathText(secret))
      .Then([](QWidget* options) {
        EXPECT_EQ(options->objectName(), QStringLiteral("encryptOptDlg"));
        Press(options, "okButton");
      })
      .Press("ButtonOk");  // the count of encrypted files
  // The spy exists before the press, so a job that finishes within the press still counts;
  // otherwise the test waits up to 30 seconds.
  QSignalSpy finished(&main.Jobs(), &gui::CJobRunner::Finished);
  Press(&list, "encryptButton");
  ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
  // The scripted answers and the window being enabled again are only certain some time after the
  // job's signal, hence the polling wait.
  EXPECT_TRUE(WaitUntil([&] { return answers.Done() && list.isEnabled(); }));
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Bob Marley")});
  EXPECT_EQ(answers.Texts(),
            QStringList{gui::FromUtf8(TrFormat(TextId::EncryptSucceededCount, 1))});
  // The entry was used now.
  EXPECT_EQ(Column(list, 5), QStringList{QStringLiteral("2026/01/15 12:00")});

  // The container is written beside the source file, with an added extension.
  const fs::path container = work / "secret.txt.zqf";
  ASSERT_TRUE(fs::exists(container));
  const fs::path out = work / "opened";
  fs::create_directories(out);
  // Bob's own tool must open the container and give back the exact text, proving Bob's key was the
  // recipient.
  ASSERT_TRUE(RunCliTool(bob.path(),
                         {"decrypt", container.string(), "--out", out.string(), "--keep-names"}));
  EXPECT_EQ(ReadFile(out / "secret.txt"), "for Bob from a list");
}

TEST_F(KeyChainListTest, TheMenuOfAnAuthKeyEntryMakesTheAuthKeyForTheOppositeDirection) {
  auto list = OpenList();
  QTreeWidget* entries = Entries(*list);
  const QList<QTreeWidgetItem*> bobs =
      entries->findItems(QStringLiteral("Bob Marley"), Qt::MatchExactly);
  ASSERT_EQ(bobs.size(), 1);
  // The pop-up menu of Bob's entry: its one entry, chosen with the keyboard.
  QString offered;
  // The pop-up menu runs its own event loop inside the signal below, so a 10 ms timer finds it.
  // The text guard makes it act only once. Down then Return picks the first action.
  QTimer menuWatch;
  QObject::connect(&menuWatch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !offered.isEmpty()) return;
    offered = menu->actions().value(0) != nullptr ? menu->actions().value(0)->text() : QString();
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  menuWatch.start(10);
  ModalScript answers;
  // Bob's key was authenticated before, so that question comes first. The expiry dialog is run
  // with its default of no expiry, and the completion dialog is closed.
  answers
      .Press("ButtonYes")  // Bob's key was authenticated before
      .Then([](QWidget* limit) { Press(limit, "runButton"); })
      .Then([](QWidget* done) { Press(done, "finishButton"); });
  // Emitting the signal at the item's centre opens the menu as a right click would. The emit
  // returns only after the menu and every dialog it led to have closed.
  Q_EMIT entries->customContextMenuRequested(entries->visualItemRect(bobs.front()).center());
  menuWatch.stop();
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(offered, gui::FromUtf8(TrFormat(TextId::MakeAuthKeyForEntry, "Bob Marley")));
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::AlreadyAuthenticatedAsk)});
  // Bob's auth key for Alice, authenticated by Alice, gives Alice's auth key for Bob.
  EXPECT_TRUE(fs::exists(Top() / "bob))alice-auth.vpub"));
}

// With the barcode functions given, an entry's pop-up menu offers them for the entry's key file.
TEST_F(KeyChainListTest, TheEntryMenuOpensTheBarcodeFunctionsForTheEntrysKey) {
  auto list = OpenList();
  fs::path opened;
  // Once barcode functions are given, the menu gains a second action. The callback records which
  // key file it received.
  list->SetBarcodeFunctions([&](const fs::path& keyFile) { opened = keyFile; });
  QTreeWidget* entries = Entries(*list);
  const QList<QTreeWidgetItem*> bobs =
      entries->findItems(QStringLiteral("Bob Marley"), Qt::MatchExactly);
  ASSERT_EQ(bobs.size(), 1);
  QStringList offered;
  QTimer menuWatch;
  QObject::connect(&menuWatch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !offered.isEmpty()) return;
    for (const QAction* action : menu->actions()) offered << action->text();
    // Two Downs move to the second action, the barcode functions.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  menuWatch.start(10);
  Q_EMIT entries->customContextMenuRequested(entries->visualItemRect(bobs.front()).center());
  menuWatch.stop();
  EXPECT_EQ(offered,
            (QStringList{gui::FromUtf8(TrFormat(TextId::MakeAuthKeyForEntry, "Bob Marley")),
                         Text(TextId::QrFunctionsTitle)}));
  EXPECT_EQ(opened.filename(), "alice))bob-auth.vpub");  // Bob's auth key for Alice
}

// Texts of the window a user sees or a screen reader speaks: title, labels, buttons, list
// headings and rows, accessible names.
QStringList ShownTexts(const QWidget& root) {
  // The order follows the widget tree, which a language switch does not change, so lists taken
  // before and after can be compared element by element. Empty texts are dropped.
  QStringList texts{root.windowTitle()};
  for (const QLabel* label : root.findChildren<QLabel*>()) texts << label->text();
  for (const QPushButton* button : root.findChildren<QPushButton*>()) texts << button->text();
  for (const QTreeWidget* tree : root.findChildren<QTreeWidget*>()) {
    texts << tree->accessibleName();
    for (int c = 0; c < tree->headerItem()->columnCount(); ++c) {
      texts << tree->headerItem()->text(c);
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      for (int c = 0; c < tree->columnCount(); ++c) texts << tree->topLevelItem(i)->text(c);
    }
  }
  texts.removeAll(QString());
  return texts;
}

TEST_F(KeyChainListTest, ALanguageSwitchReTextsTheWindowAtOnceAndEveryControlIsNamed) {
  auto list = OpenList();
  const QStringList japanese = ShownTexts(*list);
  auto switchTo = [&](Language language) {
    // The catalogue switch alone changes nothing on screen; the change event sent to the window
    // makes it set its texts again.
    TheCatalogue().SetLanguage(language);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(list.get(), &change);
  };
  switchTo(Language::English);
  const QStringList english = ShownTexts(*list);
  // An equal count shows that no text went missing or stayed empty in English.
  EXPECT_EQ(english.size(), japanese.size());
  for (const QString& text : english) {
    // Every character below U+3000 shows that no Japanese text is left over after the switch.
    for (const QChar c : text) EXPECT_LT(c.unicode(), 0x3000) << text.toStdString();
  }
  EXPECT_TRUE(english.contains(QStringLiteral("For encrypting my own files (for myself)")));
  EXPECT_EQ(Child<QPushButton>(list.get(), "registerButton")->text(), QStringLiteral("&Register"));
  switchTo(Language::Japanese);
  // Switching back must restore exactly the Japanese texts first taken, in the same order.
  EXPECT_EQ(ShownTexts(*list), japanese);
  // Buttons carry their texts; the lists are named for a screen reader.
  for (const QPushButton* button : list->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->text().isEmpty()) << button->objectName().toStdString();
  }
  for (const char* name : {"folderTree", "entryList"}) {
    EXPECT_FALSE(Child<QTreeWidget>(list.get(), name)->accessibleName().isEmpty()) << name;
  }
}

TEST_F(KeyChainListTest, TheMainWindowOpensTheListAndRegistersAPublicKeyOpenedDirectly) {
  gui::CHalvernDlg window(alice.path());
  ShowActive(window);
  {
    QString title;
    ModalScript answers;
    answers.Then([&](QWidget* opened) {
      title = opened->windowTitle();
      Press(opened, "closeButton");
    });
    // The menu action opens the list window modally; the step records its title and closes it.
    window.findChild<QAction*>(QStringLiteral("command174"))->trigger();
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(title, Text(TextId::KeyChainListTitle));
  }
  ModalScript answers;
  // Opening someone else's public key directly asks whether to register it; after Yes, the same
  // entry dialog as for a drop follows.
  answers.Press("ButtonYes")
      .Then(FillEntry(QStringLiteral("Carol King"), QStringLiteral("carol@example.org")));
  window.OpenPublicKeyDirectly(CarolsPublicKey());
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::AskRegisterOthersPublicKey)});
  EXPECT_EQ(Listed(Top(), "pubkey_member.dat"), std::vector<std::string>{"carol.vpub"});
}

}  // namespace
}  // namespace sorvane::test
