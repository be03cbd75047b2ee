#pragma once
// What a user sees of a dialog and does with it: its texts in both languages, its mnemonics,
// clicks on its buttons.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <ostream>

#include "texts/Catalogue.h"

class QAbstractButton;
class QWidget;

// Failures show Qt strings as text.
#ifndef SORVANE_QSTRING_PRINT_TO
#define SORVANE_QSTRING_PRINT_TO
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
#endif

namespace sorvane::gui::test {

// Every text shown in or spoken for root and the widgets below it: window title, label, button
// and group texts, drop-down entries, list headings and items, accessible names; each prefixed
// with the object name of its widget so that a failure names the control.
QStringList VisibleTexts(const QWidget& root);

// True when text holds kana, kanji or full-width characters.
bool HoldsJapanese(const QString& text);

// The mnemonic letters (upper case) of the buttons and labels below root, with repeats.
QStringList Mnemonics(const QWidget& root);

// Clicks button where a user would: near its left end, on the indicator of a check box or radio
// button (whose centre may lie beyond a short text).
void Click(QAbstractButton* button);

// Switches the catalogue and tells root, as the application does on a language switch.
void SwitchLanguage(QWidget& root, Language language);

// Puts the catalogue back to Japanese when a test ends, whatever it switched to.
class JapaneseAfterTest {
 public:
  JapaneseAfterTest() = default;
  ~JapaneseAfterTest();
  JapaneseAfterTest(const JapaneseAfterTest&) = delete;
  JapaneseAfterTest& operator=(const JapaneseAfterTest&) = delete;
};

// Switches root to English and back to Japanese: in English no text of root may hold Japanese
// (or be empty), back in Japanese every text is as it was before.
void ExpectRetextedBothWays(QWidget& root);

// Every mnemonic of root's buttons and labels is used once, in both languages.
void ExpectUniqueMnemonicsBothWays(QWidget& root);

// The child of root with that object name (a test failure when there is none).
template <typename T>
T* Find(const QWidget& root, const char* name) {
  T* widget = root.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// The text of the refusal a dialog shows over itself, empty when none is shown.
QString Refusal(const QWidget& dialog);

}  // namespace sorvane::gui::test
