/*
 * Helpers that look at a dialog as a user does. VisibleTexts walks root and all its descendants
 * and gathers every non-empty shown text, each tagged with its widget's object name.
 * ExpectRetextedBothWays compares these lists across a switch to English and back, using
 * SwitchLanguage, which changes the shared catalogue and then sends a LanguageChange event to
 * root. Mnemonics gathers the letters that follow single ampersands, and
 * ExpectUniqueMnemonicsBothWays looks for repeats in each language; both checks leave the
 * catalogue in Japanese.
 */
#include "DialogTestTools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>

namespace sorvane::gui::test {
namespace {

void Add(QStringList& texts, const QObject& owner, const QString& text) {
  // Empty texts are dropped, so a control with no text adds no entry and does not change the
  // count.
  if (!text.isEmpty()) texts << owner.objectName() + QStringLiteral(": ") + text;
}

void AddMnemonic(QStringList& keys, const QString& text) {
  // A double ampersand is an escaped ampersand and is skipped as a pair, and an ampersand at the
  // very end has no letter after it. For example, Le&ngth gives N and A&&B gives nothing.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) keys << text[i + 1].toUpper();
    ++i;
  }
}

}  // namespace

QStringList VisibleTexts(const QWidget& root) {
  QStringList texts;
  QList<const QWidget*> widgets{&root};
  // findChildren is recursive, so nested widgets count too, and root always comes first.
  for (const QWidget* child : root.findChildren<QWidget*>()) widgets << child;
  for (const QWidget* widget : widgets) {
    if (widget->isWindow()) Add(texts, *widget, widget->windowTitle());
    Add(texts, *widget, widget->accessibleName());
    if (auto* label = qobject_cast<const QLabel*>(widget)) Add(texts, *label, label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      Add(texts, *button, button->text());
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) Add(texts, *group, group->title());
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
      for (int i = 0; i < combo->count(); ++i) Add(texts, *combo, combo->itemText(i));
    }
    if (auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
      const QTreeWidgetItem* header = tree->headerItem();
      for (int c = 0; c < header->columnCount(); ++c) Add(texts, *tree, header->text(c));
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        for (int c = 0; c < tree->columnCount(); ++c) {
          Add(texts, *tree, tree->topLevelItem(i)->text(c));
        }
      }
    }
    if (auto* list = qobject_cast<const QListWidget*>(widget)) {
      for (int i = 0; i < list->count(); ++i) Add(texts, *list, list->item(i)->text());
    }
  }
  return texts;
}

bool HoldsJapanese(const QString& text) {
  for (const QChar c : text) {
    // Returns true at the first UTF-16 code unit at or above 0x3000; empty text gives false.
    if (c.unicode() >= 0x3000) return true;
  }
  return false;
}

QStringList Mnemonics(const QWidget& root) {
  QStringList keys;
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
    AddMnemonic(keys, button->text());
  }
  for (const QLabel* label : root.findChildren<QLabel*>()) AddMnemonic(keys, label->text());
  return keys;
}

void Click(QAbstractButton* button) {
  // x is min(8, width/2), so a 100-pixel button is clicked at 8 and a 10-pixel one at 5.
  QTest::mouseClick(button, Qt::LeftButton, Qt::KeyboardModifiers(),
                    QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

void SwitchLanguage(QWidget& root, Language language) {
  TheCatalogue().SetLanguage(language);
  QEvent change(QEvent::LanguageChange);
  // sendEvent delivers the event synchronously, so root has handled it by the time this returns.
  QCoreApplication::sendEvent(&root, &change);
}

JapaneseAfterTest::~JapaneseAfterTest() { TheCatalogue().SetLanguage(Language::Japanese); }

void ExpectRetextedBothWays(QWidget& root) {
  SwitchLanguage(root, Language::Japanese);
  const QStringList japanese = VisibleTexts(root);
  ASSERT_FALSE(japanese.isEmpty());

  SwitchLanguage(root, Language::English);
  const QStringList english = VisibleTexts(root);
  // Equal counts mean that no control gained or lost a non-empty text in English.
  EXPECT_EQ(english.size(), japanese.size());
  for (const QString& text : english) {
    EXPECT_FALSE(HoldsJapanese(text)) << text.toStdString();
  }

  SwitchLanguage(root, Language::Japanese);
  EXPECT_EQ(VisibleTexts(root), japanese);
}

void ExpectUniqueMnemonicsBothWays(QWidget& root) {
  for (Language language : {Language::Japanese, Language::English}) {
    SwitchLanguage(root, language);
    QStringList keys = Mnemonics(root);
    EXPECT_FALSE(keys.isEmpty());
    keys.sort();
    // After sorting, a repeat always sits next to its twin, so comparing neighbours finds every
    // repeat.
    for (qsizetype i = 1; i < keys.size(); ++i) {
      EXPECT_NE(keys[i], keys[i - 1]) << "mnemonic used twice: " << keys[i].toStdString();
    }
  }
  SwitchLanguage(root, Language::Japanese);
}

QString Refusal(const QWidget& dialog) {
  const auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("problemBox"));
  return box != nullptr && box->isVisible() ? box->text() : QString();
}

}  // namespace sorvane::gui::test
