/*
 * A two-list picker over a CRecipientChoice: the left list shows the choice's candidates and the
 * right list its chosen entries. Both lists are read back from the choice after every change, so
 * the widgets hold no state of their own. Add and Remove, by button or double-click, pass the
 * table indexes of the selected rows to choice_.Add or choice_.Remove and then rebuild both lists
 * with Fill. OK asks the choice to confirm and keeps the key files it returns.
 */
#include "gui/dialogs/KeyListSel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/keystore/KeyManager.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"

namespace sorvane::gui {
namespace {

// Each row stores its entry's index, which leads back to keys_ and choice_ whatever name and mail
// are shown.
constexpr int kIndexRole = Qt::UserRole;  // the member table index

QTreeWidget* MakeList(QWidget* parent, const QString& name) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setColumnCount(2);
  list->setRootIsDecorated(false);
  // Shift and Ctrl select several rows, so one Add or Remove can move many entries.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

// Reads the stored index of each selected row. With no selection the vector is empty, so Add and
// Remove change nothing and only refill the lists.
std::vector<int> SelectedIndexes(const QTreeWidget* list) {
  std::vector<int> indexes;
  for (const QTreeWidgetItem* item : list->selectedItems()) {
    indexes.push_back(item->data(0, kIndexRole).toInt());
  }
  return indexes;
}

}  // namespace

CKeyListSel::CKeyListSel(CKeyManager& keys, CRecipientChoice& choice, QWidget* parent)
    : QDialog(parent), keys_(keys), choice_(choice) {
  setObjectName(QStringLiteral("keyListSel"));
  resize(620, 360);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  candidatesLabel_ = new QLabel(this);
  candidatesLabel_->setObjectName(QStringLiteral("candidatesLabel"));
  candidates_ = MakeList(this, QStringLiteral("candidateList"));
  candidatesLabel_->setBuddy(candidates_);
  chosenLabel_ = new QLabel(this);
  chosenLabel_->setObjectName(QStringLiteral("chosenLabel"));
  chosen_ = MakeList(this, QStringLiteral("chosenList"));
  chosenLabel_->setBuddy(chosen_);
  auto* middle = new QVBoxLayout;
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("addButton"));
  remove_ = new QPushButton(this);
  remove_->setObjectName(QStringLiteral("removeButton"));
  middle->addStretch();
  middle->addWidget(add_);
  middle->addWidget(remove_);
  middle->addStretch();
  grid->addWidget(candidatesLabel_, 0, 0);
  grid->addWidget(candidates_, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(chosenLabel_, 0, 2);
  grid->addWidget(chosen_, 1, 2);
  layout->addLayout(grid, 1);
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);
  connect(add_, &QPushButton::clicked, this, &CKeyListSel::AddSelected);
  connect(remove_, &QPushButton::clicked, this, &CKeyListSel::RemoveSelected);
  // The slot ignores the clicked item and moves the current selection, just as the button does.
  connect(candidates_, &QTreeWidget::itemDoubleClicked, this, &CKeyListSel::AddSelected);
  connect(chosen_, &QTreeWidget::itemDoubleClicked, this, &CKeyListSel::RemoveSelected);
  // Tab runs from the candidates through both buttons to the chosen list, following the screen
  // from left to right.
  setTabOrder(candidates_, add_);
  setTabOrder(add_, remove_);
  setTabOrder(remove_, chosen_);
  Fill();
  Retranslate();
}

void CKeyListSel::Fill() {
  // Both lists are cleared first, because otherwise every refill would add the rows again.
  candidates_->clear();
  chosen_->clear();
  // The name goes in column 0 and the mail in column 1. The index is stored on column 0, where
  // SelectedIndexes reads it.
  auto add = [this](QTreeWidget* list, int index) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, FromUtf8(keys_.GetName(index)));
    item->setText(1, FromUtf8(keys_.GetMail(index)));
    item->setData(0, kIndexRole, index);
  };
  for (const int index : choice_.Candidates()) add(candidates_, index);
  for (const int index : choice_.Chosen()) add(chosen_, index);
}

void CKeyListSel::AddSelected() {
  // For example, selecting candidates 3 and 7 calls Add(3) and then Add(7), and the rebuild moves
  // both rows to the right list.
  for (const int index : SelectedIndexes(candidates_)) choice_.Add(index);
  Fill();
}

void CKeyListSel::RemoveSelected() {
  for (const int index : SelectedIndexes(chosen_)) choice_.Remove(index);
  Fill();
}

void CKeyListSel::accept() {
  // An empty choice is refused (with its message) and the dialog stays open.
  std::vector<std::filesystem::path> files = choice_.Confirm();
  // Returning without accepting keeps the dialog open and leaves keyFiles_ as it was.
  if (files.empty()) return;
  keyFiles_ = std::move(files);
  QDialog::accept();
}

void CKeyListSel::Retranslate() {
  setWindowTitle(Text(TextId::KeyListSelTitle));
  candidatesLabel_->setText(WithMnemonic(Text(TextId::RecipientCandidates), QLatin1Char('P')));
  chosenLabel_->setText(WithMnemonic(Text(TextId::RecipientsChosen), QLatin1Char('T')));
  // Both lists get the same two headings, in the same column order that Fill uses.
  const QStringList headings{Text(TextId::ListColumnName), Text(TextId::ListColumnMail)};
  candidates_->setHeaderLabels(headings);
  chosen_->setHeaderLabels(headings);
  add_->setText(WithMnemonic(Text(TextId::KeyListSelAddButton), QLatin1Char('A')));
  remove_->setText(WithMnemonic(Text(TextId::KeyListSelRemoveButton), QLatin1Char('R')));
  buttons_->Retranslate();
}

void CKeyListSel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
