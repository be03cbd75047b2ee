#pragma once
// Shared pieces of the key-store adapter tests: four people with real key pairs (made once per
// test program), and a key store of Hana's with correspondents registered:
//   KeyList_Hana/member.dat               Taro's auth key for Hana, entry "Taro Y." /
//   taro@example.jp KeyList_Hana/friends/pubkey_member.dat Jiro's public key, entry kJiroEntryName
//   / jiro@example.jp
// Saburo is known to nobody.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keystore/KeyIdentityDigest.h"
#include "core/keystore/KeyManager.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane::test {

struct Person {
  std::string key;   // key name: <key>.vpub, <key>Private.vpri
  std::string name;  // the owner's name and address as he gives them
  std::string mail;
  std::filesystem::path publicKey;
  std::filesystem::path privateKey;

  std::vector<uint8_t> PublicImage() const;
  std::vector<uint8_t> PublicBlob() const;
  KeyIdentityDigest Digest() const;
  uint32_t KeyTag() const;
};

const Person& Hana();
const Person& Taro();
const Person& Jiro();
const Person& Saburo();

// certifier authenticates the public-key file certifiedKey (the auth key is written beside it
// as "<certified>))<certifier>-auth.vpub").
std::filesystem::path Authenticate(const Person& certifier,
                                   const std::filesystem::path& certifiedKey);

// An entry name longer than a sender block can carry (19 bytes).
inline constexpr char kJiroEntryName[] = "Jiro Suzuki-Takahashi";

class AdaptersTest : public ::testing::Test {
 protected:
  AdaptersTest();

  std::filesystem::path App() const { return dir_.path(); }
  std::filesystem::path ListFolder() const { return App() / "KeyList_Hana"; }
  std::filesystem::path Inbox() const { return App() / "inbox"; }
  // Copies person's public key into folder as <key>.vpub.
  std::filesystem::path PutPublicKey(const std::filesystem::path& folder,
                                     const Person& person) const;
  std::vector<CKeyManager::UserData> Table(const std::filesystem::path& folder, bool member) const;

  std::filesystem::path taroAuthKey_;  // Hana))Taro-auth.vpub in the list folder
  std::filesystem::path jiroKey_;      // friends/Jiro.vpub

  FakeClock clock_{2026, 1, 15, 12, 0, 0};
  TempDir dir_;
  RecordingUserInterface ui_;
  CKeyManager keys_{ui_};
};

}  // namespace sorvane::test
