#pragma once
// Helpers shared by the key backup tests: key files to split, and recording fakes of the
// operations that backup borrows from other subsystems.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/KeyBackupOperations.h"

namespace sorvane::test {

// An installation identifier of the form the settings make.
constexpr const char* kTestInstallationId = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kTestMailbox = "recovery@example.test";

std::vector<uint8_t> RandomBytes(size_t size);
// A real private-key file (648 bytes) written to path by the key-pair maker.
void WriteGeneratedPrivateKey(const std::filesystem::path& path);

// Fakes of the encryption job, the mail hand-off and secure deletion. Every call is recorded
// in one list ("encrypt <path>", "mail", "wipe <path>") so that tests can check the order.
struct FakeOperations {
  bool encryptSucceeds = true;
  bool mailSucceeds = true;
  // When the mail succeeds: a mail program took it (the container must stay) instead of a
  // draft holding a copy of the attachment.
  bool mailProgramTakesIt = false;
  bool wipeSucceeds = true;

  std::vector<std::string> calls;
  std::vector<BackupMail> mails;
  // What existed when the mail was handed over.
  std::vector<bool> halfExistedAtMail;
  std::filesystem::path watchedHalf;

  // The encryption fake writes the container (the file with ".zqf" appended) as a copy; the
  // wipe fake removes the file.
  KeyBackupOperations Make();
};

std::string CallFor(const char* what, const std::filesystem::path& path);

}  // namespace sorvane::test
