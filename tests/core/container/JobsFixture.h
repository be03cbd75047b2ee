#pragma once
// Shared pieces of the job tests: users with real key pairs (made once per test program), auth
// keys made the way the key store makes them, a fixture with a temporary folder, a scripted user
// interface and a settable clock, and helpers that open a slot of a container directly.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/container/ContainerLayout.h"
#include "core/container/DecryptionJob.h"
#include "core/container/EncryptionJob.h"
#include "core/container/OwnKeys.h"
#include "core/container/SlotRecord.h"
#include "tests/core/container/ScriptedJobUserInterface.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {

struct User {
  std::string name;
  std::string mail;
  std::filesystem::path publicKey;
  std::filesystem::path privateKey;
};

const User& Alice();
const User& Bob();
const User& Carol();
// Holds Bob's public key and Bob's private key blob, but not Bob's private-key file: the 48
// bytes after the blob (time of writing and creation stamp) are his own.
const User& BobImpostor();

// The auth key that certifier makes for certified ("<certified>))<certifier>-auth.vpub" in
// folder): the certifier's public key and an AuthRecord (certifier's KeyIdentityDigest, name,
// mail) encrypted for certified. certified uses it to encrypt files for certifier.
std::filesystem::path MakeAuthKey(const User& certifier, const User& certified,
                                  const std::filesystem::path& folder);

// The user's key files as a job holds them (read now; a file that cannot be read fails the test).
OwnKeys OwnKeysOf(const User& user);

// A slot of a container opened with the reader's key files, tail deciphered. Fails the test
// when the reader has no slot.
struct OpenedSlot {
  uint32_t index = 0;
  SlotRecord plain;
  ContainerLayout layout;
};
OpenedSlot OpenSlotAs(const std::filesystem::path& container, const User& reader);

// Rewrites the plaintext name stored in the reader's slot (offset 48, 76 bytes): the slot is
// unwrapped, the field replaced and the slot wrapped again for the reader's public key.
void RewriteStoredName(const std::filesystem::path& container, const User& reader,
                       const std::string& rawName);

// The names of the entries of a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// Byte offsets at which two equally long files differ.
std::vector<uint64_t> DifferingOffsets(const std::vector<uint8_t>& a,
                                       const std::vector<uint8_t>& b);

std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed);

bool Contains(const std::vector<std::string>& texts, const std::string& text);

class JobsTest : public ::testing::Test {
 protected:
  std::filesystem::path WriteInput(const std::string& name, const std::vector<uint8_t>& bytes);

  // A request from sender for the given inputs and recipient key files, prompts on.
  EncryptionRequest RequestFrom(const User& sender, std::vector<std::filesystem::path> inputs,
                                const std::vector<std::filesystem::path>& recipients);
  EncryptionResult Encrypt(const EncryptionRequest& request);

  // A request to decrypt as reader, keeping the stored names (no save dialog).
  DecryptionRequest RequestAs(const User& reader, std::vector<std::filesystem::path> containers);
  DecryptionResult Decrypt(const DecryptionRequest& request);

  TempDir dir_;
  ScriptedJobUserInterface ui_;
  FakeClock clock_{2026, 1, 15, 12, 0, 0};
};

}  // namespace sorvane::test
