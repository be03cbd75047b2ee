#pragma once
// The fixture of the use-case tests: an application folder in which the key set "alice"
// (owner "Alice Liddell", alice@example.org) has been made as the key-set wizard makes it, a
// scripted user interface and the settable clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {

class UseCaseTest : public ::testing::Test {
 protected:
  void SetUp() override;

  const std::filesystem::path& App() const { return app.path(); }
  // A file in the work area with the given text.
  std::filesystem::path MakeFile(const std::string& relative, const std::string& text);
  // The texts of the messages shown of one kind.
  std::vector<std::string> Shown(MessageKind kind) const;

  FakeClock clock{2026, 3, 1, 9, 0, 0};
  TempDir app;
  TempDir work;
  RecordingUserInterface ui;
  std::filesystem::path publicKey;
  std::filesystem::path privateKey;
  std::filesystem::path selfAuthKey;
};

}  // namespace sorvane::test
