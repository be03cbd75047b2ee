/*
 * Recording fakes and small fixtures for the key backup tests. Make() builds a KeyBackupOperations
 * whose three lambdas capture this, so the FakeOperations must outlive the operations it returns
 * and stay at the same address. The lambdas read the success flags when they are called and append
 * to calls, mails and halfExistedAtMail.
 */
#include "tests/backup/BackupTestSupport.h"

#include <gtest/gtest.h>

#include "core/crypto/KeyPairMaker.h"
#include "platform/RandomSource.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {

std::vector<uint8_t> RandomBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The buffer is sized first, so a size of zero asks the source to fill nothing and yields an
  // empty vector.
  CurrentRandom().Fill(bytes.data(), bytes.size());
  return bytes;
}

void WriteGeneratedPrivateKey(const std::filesystem::path& path) {
  CKeyPairMaker maker;
  // ASSERT_* in a void helper ends only this helper on failure; the calling test goes on unless it
  // checks for a fatal failure.
  ASSERT_TRUE(maker.GenerateKeyPair());
  ASSERT_TRUE(maker.ExportPrivateKey(path));
}

std::string CallFor(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string();
}

KeyBackupOperations FakeOperations::Make() {
  KeyBackupOperations ops;
  ops.encryptForMaker =
      [this](const std::filesystem::path& file) -> std::optional<std::filesystem::path> {
    calls.push_back(CallFor("encrypt", file));
    // A refused encryption records the call but writes no container, so nothing with ".zqf" exists
    // to be wiped.
    if (!encryptSucceeds) return std::nullopt;
    std::filesystem::path container = file;
    container += ".zqf";
    WriteAll(container, ReadAll(file));
    return container;
  };
  ops.sendMail = [this](const BackupMail& mail) {
    calls.push_back("mail");
    mails.push_back(mail);
    std::error_code ec;
    // The existence check runs before the success flags are looked at, so the snapshot is taken
    // even for a failed mail.
    halfExistedAtMail.push_back(std::filesystem::exists(watchedHalf, ec));
    if (!mailSucceeds) return MailHandOff::Failed;
    return mailProgramTakesIt ? MailHandOff::HandedOver : MailHandOff::Stored;
  };
  ops.wipe = [this](const std::filesystem::path& file) {
    calls.push_back(CallFor("wipe", file));
    if (!wipeSucceeds) return false;
    std::error_code ec;
    // filesystem::remove reports false for a file that is already gone, so a second wipe of the
    // same path counts as failed.
    return std::filesystem::remove(file, ec);
  };
  return ops;
}

}  // namespace sorvane::test
