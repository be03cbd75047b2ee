/*
 * Builds the shared starting state. SetUp loads the empty application folder, creates the "alice"
 * key set with CKeySetCreator, and keeps its three key file paths. It then clears the recorded
 * messages so each test sees only its own. MakeFile and Shown are helpers over the work folder and
 * the recorded messages.
 */
#include "tests/usecases/UseCaseFixture.h"

#include <fstream>

#include "core/keystore/KeySetCreator.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::test {

namespace fs = std::filesystem;

void UseCaseTest::SetUp() {
  usecases::CKeyStoreSession session(ui, App());
  ASSERT_EQ(session.Load(), usecases::SessionStatus::Open);
  CKeySetCreator creator(session.Keys(), session.Store(), ui);
  CKeySetCreator::Request request;
  request.name = "alice";
  request.owner = "Alice Liddell";
  request.mail = "alice@example.org";
  const CKeySetCreator::Result made = creator.Create(request);
  ASSERT_EQ(made.status, CKeySetCreator::kCreated);
  publicKey = made.publicKey;
  privateKey = made.privateKey;
  selfAuthKey = made.selfAuthKey;
  // Key set creation may record messages, and tests expect none from the fixture.
  ui.messages.clear();
}

fs::path UseCaseTest::MakeFile(const std::string& relative, const std::string& text) {
  const fs::path file = work / relative;
  // Parent folders are created first, so nested names like "box/sub/c.zqf" work. Binary mode
  // writes the text byte for byte.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::vector<std::string> UseCaseTest::Shown(MessageKind kind) const {
  std::vector<std::string> texts;
  for (const RecordingUserInterface::Shown& shown : ui.messages) {
    // Keeps the messages in the order they were shown.
    if (shown.kind == kind) texts.push_back(shown.text);
  }
  return texts;
}

}  // namespace sorvane::test
