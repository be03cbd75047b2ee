#pragma once
// The fixture of the window tests: two users, Alice and Bob, each with an application folder
// in which a key set was made with the terminal tool, and each holding the auth key the other
// made for him as a recipient. Qt's offscreen platform; the settable clock.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

// Qt strings in test failures.
#ifndef SORVANE_QSTRING_PRINT_TO
#define SORVANE_QSTRING_PRINT_TO
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
#endif
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << "{" << texts.join(QStringLiteral(" | ")).toStdString() << "}";
}

namespace sorvane::test {

// Processes events until condition holds; false when it still does not after timeoutMs. (Qt's
// QTRY_ macros report to Qt's own test log, not to GoogleTest, so they are not used here.)
// The names in the main window's recipient list, in order.
QStringList RecipientNames(const QWidget& mainWindow);
// The settings file of an application folder as read now (defaults when it is missing).
Settings SettingsOf(const std::filesystem::path& appFolder);

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Shows a window and waits until it is the active one, so that its shortcuts work.
void ShowActive(QWidget& window);

// Runs sorvane-cli with args (and --home home first); false, with a test failure, when it fails.
bool RunCliTool(const std::filesystem::path& home, const std::vector<std::string>& args);

class DesktopTest : public ::testing::Test {
 public:
  static std::string ReadFile(const std::filesystem::path& file);

 protected:
  void SetUp() override;
  void TearDown() override;

  // A file in the work area with the given text.
  std::filesystem::path MakeFile(const std::string& relative, const std::string& text) const;

  TempDir alice;
  TempDir bob;
  TempDir work;
};

// Only Alice, with no key set yet.
class EmptyDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  TempDir app;
  TempDir work;
};

}  // namespace sorvane::test
