// Authentication of public keys: auth keys, their records, the history, reverse auth keys.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "core/crypto/Fingerprint.h"
#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/AuthManager.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/KeyIdentityDigest.h"
#include "platform/LittleEndian.h"
#include "tests/core/keystore/KeystoreTestSupport.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

bool IsReadOnly(const fs::path& file) {
  // True when no write bit is set for owner, group or others.
  const fs::perms p = fs::status(file).permissions();
  return (p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
         fs::perms::none;
}

class AuthenticatorTest : public KeyStoreTest {
 protected:
  AuthenticatorTest() {
    // The completion dialog is replaced by a recorder that returns completionAnswer. Each test can
    // then steer the continue and mail requests and see what the dialog was shown.
    fs::create_directories(inbox);
    authenticator.SetCompletionDialog([this](const AuthCompletionInfo& info) {
      completions.push_back(info);
      return completionAnswer;
    });
  }

  // Opens the record of an auth key with the private key of the key pair name.
  int ReadAs(const std::string& name, const fs::path& authKey, AuthRecord& record) {
    // Uses the private key stored under the named key pair's home, so the record is opened as that
    // recipient.
    return ReadAuthRecord(ui, authKey, KeyHome(name) / (name + "Private.vpri"), record);
  }

  fs::path inbox = dir / "inbox";
  CKeyAuthenticator authenticator{keys, ui};
  std::vector<AuthCompletionInfo> completions;
  AuthCompletionAnswer completionAnswer;
};

TEST_F(AuthenticatorTest, AuthKeyForTaroCarriesHanasIdentityAndOpensOnlyForTaro) {
  OpenHanaFolder();
  const fs::path taro = PutPublicKey(inbox, "Taro");
  authenticator.SetExpiryChooser(
      [] { return ExpiryChoice::FromPreset(ExpiryPreset::EndOfFiscalYear); });
  completionAnswer.continueWithOthers = true;

  // With false, the run consults the expiry chooser and the completion dialog, as the checks below
  // show.
  const fs::path made = authenticator.Authenticate(taro, false);
  // The output name is the received key's stem, then "))", the open key pair's name and
  // "-auth.vpub", written next to the received key.
  ASSERT_EQ(made, inbox / "Taro))Hana-auth.vpub");
  const std::vector<uint8_t> bytes = ReadAll(made);
  // The 284 bytes begin with the open pair's whole public key file. The little-endian 32-bit value
  // at offset 152 must read 128.
  ASSERT_EQ(bytes.size(), 284u);
  const std::vector<uint8_t>& hanaPublic = CachedKeyPair("Hana").publicFile;
  EXPECT_TRUE(std::equal(hanaPublic.begin(), hanaPublic.end(), bytes.begin()));
  EXPECT_EQ(LoadU32(bytes.data() + 152), 128u);
  EXPECT_TRUE(IsReadOnly(made));

  AuthRecord record;
  // Only the recipient's private key opens the record. Its digest equals the one computed from the
  // open pair's private key file.
  ASSERT_EQ(ReadAs("Taro", made, record), kAuthRecordRead);
  const auto hanaDigest = KeyIdentityDigest::FromPrivateKeyFile(App() / "HanaPrivate.vpri");
  ASSERT_TRUE(hanaDigest.has_value());
  EXPECT_EQ(record.digest, hanaDigest->bytes);
  EXPECT_EQ(record.name, "Hana Sato");
  EXPECT_EQ(record.mail, "hana@example.jp");
  // The creation time is the fake clock's local time. The issuer code is 1 for this ordinary auth
  // key, against 2 for the reverse ones further down.
  EXPECT_EQ(record.created, clock.LocalNow());
  EXPECT_EQ(record.issuerCode, 1);
  EXPECT_EQ(record.expiry.wYear, 2026);
  EXPECT_EQ(record.expiry.wMonth, 3);
  EXPECT_EQ(record.expiry.wDay, 31);
  EXPECT_EQ(record.expiry.wHour, 23);

  // Made for somebody else: Hana's own private key cannot open it.
  EXPECT_EQ(ReadAuthRecord(ui, made, App() / "HanaPrivate.vpri", record), kAuthRecordNotMine);
  EXPECT_EQ(ReadAuthRecord(ui, made, App() / "nothing.vpri", record), kAuthPrivateKeyUnreadable);
  EXPECT_EQ(ReadAuthRecord(ui, taro, App() / "HanaPrivate.vpri", record), kAuthKeyUnreadable);

  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].receivedKey, taro);
  EXPECT_EQ(completions[0].privateKeyName, "HanaPrivate.vpri");
  EXPECT_EQ(completions[0].authKey, made);
  EXPECT_EQ(authenticator.MadeAuthKeys(), std::vector<fs::path>{made});
  EXPECT_TRUE(authenticator.ContinueRequested());
  EXPECT_FALSE(authenticator.MailRequested());

  CAuthManager history;
  // The history lives as authhistory.dat in the key list folder. Its record ties the output file
  // name to the fingerprint of the received key's blob and to the chosen expiry, and Contains
  // matches the received key again.
  ASSERT_EQ(history.Load(ListFolder() / "authhistory.dat"), CAuthManager::kLoaded);
  ASSERT_EQ(history.Records().size(), 1u);
  const std::vector<uint8_t> taroBlob = BlobOfImage(CachedKeyPair("Taro").publicFile);
  EXPECT_EQ(history.Records()[0].fileName, "Taro))Hana-auth.vpub");
  EXPECT_EQ(history.Records()[0].fingerprint, Fingerprint(taroBlob.data(), taroBlob.size()));
  EXPECT_EQ(history.Records()[0].expiry, record.expiry);
  EXPECT_TRUE(history.Contains(taro));
}

TEST_F(AuthenticatorTest, AuthenticatingAnAuthKeyMakesTheOppositeDirection) {
  OpenHanaFolder();
  // Taro authenticated Hana's key and sent back Hana))Taro-auth.vpub.
  WriteAll(inbox / "Hana.vpub", CachedKeyPair("Hana").publicFile);
  // The test support plays the other side, making an auth key for the open pair's public key.
  const fs::path fromTaro = MakeAuthKeyAs("Taro", inbox / "Hana.vpub");
  ASSERT_EQ(fromTaro, inbox / "Hana))Taro-auth.vpub");

  // Authenticating an incoming auth key produces an auth key in the opposite direction, which the
  // other side's private key can open.
  const fs::path made = authenticator.Authenticate(fromTaro, true);
  ASSERT_EQ(made, inbox / "Taro))Hana-auth.vpub");
  AuthRecord record;
  EXPECT_EQ(ReadAs("Taro", made, record), kAuthRecordRead);

  // Again: the history asks first, then the overwrite question names the file made.
  ui.yesNoAnswers = {true, true};
  ASSERT_EQ(authenticator.Authenticate(fromTaro, true), made);
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0], "この公開鍵は過去に既に認証を行っています。再度認証を行いますか？");
  EXPECT_EQ(ui.questions[1],
            "認証を行うと既に存在する認証済み公開鍵(Taro))Hana-auth.vpub)"
            "は上書きされます。よろしいですか？");
  EXPECT_EQ(ReadAs("Taro", made, record), kAuthRecordRead);
}

TEST_F(AuthenticatorTest, HistoryRecognisesAKeyWhoseAuthKeyWasDeleted) {
  OpenHanaFolder();
  const fs::path taro = PutPublicKey(inbox, "Taro");
  const fs::path made = authenticator.Authenticate(taro, true);
  ASSERT_FALSE(made.empty());
  fs::remove(made);

  // The history still knows the key after its auth key was deleted. Answering no ends the run with
  // an empty path and nothing is recreated.
  ui.yesNoAnswers = {false};
  EXPECT_TRUE(authenticator.Authenticate(taro, true).empty());
  EXPECT_EQ(ui.questions, std::vector<std::string>{
                              "この公開鍵は過去に既に認証を行っています。再度認証を行いますか？"});
  EXPECT_FALSE(fs::exists(made));
}

TEST_F(AuthenticatorTest, SelfAuthenticationAndTheMoveIntoANewKeyFolder) {
  // Quiet: no expiry dialog, no completion, no question.
  const fs::path self = authenticator.Authenticate(App() / "Hana.vpub", true);
  ASSERT_EQ(self, App() / "Hana))Hana-auth.vpub");
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(authenticator.MadeAuthKeys().empty());
  AuthRecord record;
  ASSERT_EQ(ReadAuthRecord(ui, self, App() / "HanaPrivate.vpri", record), kAuthRecordRead);
  EXPECT_TRUE(record.expiry.IsZero());

  // Selecting the key pair's folder, which does not exist yet, moves the self auth key in and
  // registers it.
  ASSERT_EQ(keys.SelectKeyFolder("Hana"), CKeyManager::kFolderCreated);
  EXPECT_FALSE(fs::exists(self));
  ASSERT_TRUE(fs::exists(ListFolder() / "Hana))Hana-auth.vpub"));
  ASSERT_EQ(keys.MemberCount(), 1);
  // The registered member gets the fixed self-use name from the text catalogue and an empty mail
  // address.
  EXPECT_EQ(keys.GetName(0), "自身のファイル暗号化用");
  EXPECT_EQ(keys.GetMail(0), "");
  EXPECT_TRUE(keys.IsSelfAuthKey(0));
  std::vector<UserData> saved;
  // The list file on disk already holds the one member, so the registration was saved and not only
  // kept in memory.
  ASSERT_EQ(CKeyManager::LoadListFile(ListFolder() / "member.dat", saved),
            CKeyManager::kListLoaded);
  EXPECT_EQ(saved.size(), 1u);

  // Authenticating the own key again offers to refresh the registered copy. (The first self
  // authentication left no history: the key list folder did not exist yet.)
  ui.yesNoAnswers = {true};
  // Advancing the clock changes the creation time, so equality with the registered copy shows the
  // copy was rewritten with the new auth key.
  clock.Advance(60);
  const fs::path again = authenticator.Authenticate(App() / "Hana.vpub", true);
  ASSERT_EQ(again, self);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0],
            "この公開鍵は現在選択されている鍵ペアのものです。宛先リストに登録されている認証済み公開"
            "鍵を更新しますか？");
  EXPECT_EQ(ReadAll(ListFolder() / "Hana))Hana-auth.vpub"), ReadAll(again));
}

TEST_F(AuthenticatorTest, RefusalsShowTheirTexts) {
  OpenHanaFolder();
  const fs::path taro = PutPublicKey(inbox, "Taro");

  CKeyManager noKeys(ui);
  CKeyAuthenticator withoutKeys(noKeys, ui);
  // Without a key pair the run refuses with the "generate keys first" message. A missing received
  // key gets the "not found" message. Both are messages, not questions.
  EXPECT_TRUE(withoutKeys.Authenticate(taro, true).empty());
  EXPECT_TRUE(authenticator.Authenticate(inbox / "Nobody.vpub", true).empty());
  EXPECT_EQ(
      ui.MessageTexts(),
      (std::vector<std::string>{
          "まずはじめに「鍵セットの生成」を行う必要があります。\n鍵セットの生成を実施してください",
          "公開鍵ファイルが見つかりませんでした。"}));
  ui.messages.clear();

  // A damaged received key cannot be encrypted for.
  WriteAll(inbox / "Broken.vpub", std::vector<uint8_t>{0x94, 0, 0, 0, 1, 2, 3});
  // MakeAuthKey takes the expiry directly and skips the history. A seven-byte file cannot be
  // encrypted for, so it is reported and no output file is left behind.
  EXPECT_TRUE(authenticator.MakeAuthKey(inbox / "Broken.vpub", true, SYSTEMTIME()).empty());
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(
      ui.messages.back().text,
      "相手の公開鍵による暗号化に失敗しました。\n受信した公開鍵が破損していないかご確認ください。");
  EXPECT_FALSE(fs::exists(inbox / "Broken))Hana-auth.vpub"));
  ui.messages.clear();

  // An existing auth key stays when the user says no.
  const fs::path made = authenticator.MakeAuthKey(taro, true, SYSTEMTIME());
  const std::vector<uint8_t> first = ReadAll(made);
  ui.yesNoAnswers = {false};
  // Declining the overwrite returns an empty path and leaves the earlier file's bytes as they
  // were.
  EXPECT_TRUE(authenticator.MakeAuthKey(taro, true, SYSTEMTIME()).empty());
  EXPECT_EQ(ui.questions.back(),
            "作成されるファイル(Taro))Hana-auth.vpub)は既に存在します。\n上書きしますか？");
  EXPECT_EQ(ReadAll(made), first);

  // Missing own key files.
  keys.SetOwnKeyFiles(App() / "Hana.vpub", App() / "Gone.vpri");
  // A missing private key and a missing public key each have their own message, naming the
  // configured path.
  EXPECT_TRUE(authenticator.MakeAuthKey(taro, true, SYSTEMTIME()).empty());
  EXPECT_EQ(ui.messages.back().text, "設定されている秘密鍵" + (App() / "Gone.vpri").string() +
                                         "が開けませんでした。\n自分の秘密鍵が存在しません。");
  keys.SetOwnKeyFiles(App() / "Gone.vpub", App() / "HanaPrivate.vpri");
  EXPECT_TRUE(authenticator.MakeAuthKey(taro, true, SYSTEMTIME()).empty());
  EXPECT_EQ(ui.messages.back().text,
            (App() / "Gone.vpub").string() + "が開けませんでした。\n自分の公開鍵が存在しません。");
}

TEST_F(AuthenticatorTest, ExpiryDialogRefusesAPastDateAndStaysOpen) {
  OpenHanaFolder();
  const fs::path taro = PutPublicKey(inbox, "Taro");
  std::vector<ExpiryChoice> answers = {ExpiryChoice::FromDate(2026, 1, 14),
                                       ExpiryChoice::FromDate(2026, 2, 1)};
  size_t asked = 0;
  // Returning nullopt stands for cancelling the dialog.
  authenticator.SetExpiryChooser([&]() -> std::optional<ExpiryChoice> {
    if (asked >= answers.size()) return std::nullopt;
    return answers[asked++];
  });
  const fs::path made = authenticator.Authenticate(taro, false);
  ASSERT_FALSE(made.empty());
  // The past date is refused with a message and the dialog is asked again. The second answer is
  // accepted and ends at 23:59:59 on its day.
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"今日より過去の日付が設定されています"});
  AuthRecord record;
  ASSERT_EQ(ReadAs("Taro", made, record), kAuthRecordRead);
  EXPECT_EQ(record.expiry.wMonth, 2);
  EXPECT_EQ(record.expiry.wDay, 1);
  EXPECT_EQ(record.expiry.wSecond, 59);

  // Cancel makes nothing.
  const fs::path jiro = PutPublicKey(inbox, "Jiro");
  // The chooser has run out of answers and cancels, so no auth key is made.
  EXPECT_TRUE(authenticator.Authenticate(jiro, false).empty());
  EXPECT_FALSE(fs::exists(inbox / "Jiro))Hana-auth.vpub"));
}

TEST_F(AuthenticatorTest, DefaultDialogsGoThroughTheUserInterface) {
  OpenHanaFolder();
  // Without hooks, the dialogs go through the user interface. The choice answer picks the preset,
  // and the check answer sets the continue request.
  CKeyAuthenticator plain(keys, ui);
  const fs::path taro = PutPublicKey(inbox, "Taro");
  ui.choiceAnswers = {4};  // AuthLimitEndOfFiscalYear
  ui.checkAnswers = {true};
  const fs::path made = plain.Authenticate(taro, false);
  ASSERT_FALSE(made.empty());
  AuthRecord record;
  ASSERT_EQ(ReadAs("Taro", made, record), kAuthRecordRead);
  EXPECT_EQ(record.expiry.wYear, 2026);
  EXPECT_EQ(record.expiry.wMonth, 3);
  EXPECT_TRUE(plain.ContinueRequested());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.rfind("鍵の認証が完了しました。", 0), 0u);
  EXPECT_NE(ui.messages[0].text.find("この鍵は相手に送るための認証鍵です。"), std::string::npos);

  // A dismissed choice cancels the run, so nothing is made.
  ui.choiceAnswers = {-1};  // dismissed
  EXPECT_TRUE(plain.Authenticate(PutPublicKey(inbox, "Jiro"), false).empty());
}

TEST_F(AuthenticatorTest, MailRequestReachesTheHookWithTheRunsAuthKeys) {
  OpenHanaFolder();
  std::vector<fs::path> mailed;
  // The hook runs only once a completion asks for mail. It then receives every auth key made
  // during the run so far, in order.
  authenticator.SetMailHook([&](const std::vector<fs::path>& keysToMail) { mailed = keysToMail; });
  const fs::path first =
      authenticator.MakeAuthKey(PutPublicKey(inbox, "Taro"), false, SYSTEMTIME());
  EXPECT_TRUE(mailed.empty());
  completionAnswer.sendMail = true;
  const fs::path second =
      authenticator.MakeAuthKey(PutPublicKey(inbox, "Jiro"), false, SYSTEMTIME());
  EXPECT_EQ(mailed, (std::vector<fs::path>{first, second}));
  EXPECT_TRUE(authenticator.MailRequested());
  // ResetRun starts a new run by clearing the list of auth keys made.
  authenticator.ResetRun();
  EXPECT_TRUE(authenticator.MadeAuthKeys().empty());
}

TEST_F(AuthenticatorTest, ReverseAuthKeyFromAPublicKey) {
  OpenHanaFolder();
  const fs::path taro = PutPublicKey(inbox, "Taro");
  uint8_t value[65];
  for (int i = 0; i < 65; ++i) value[i] = static_cast<uint8_t>(3 * i + 1);
  fs::path written;
  // A reverse auth key stores the given name, mail address and 65-byte value as its digest. It has
  // issuer code 2 and a zero expiry.
  ASSERT_EQ(authenticator.MakeReverseAuthKey(taro, "Taro Y", "taro@example.jp", value, &written),
            CKeyAuthenticator::kReverseWritten);
  EXPECT_EQ(written, inbox / "Taro))Hana-auth.vpub");
  AuthRecord record;
  ASSERT_EQ(ReadAs("Taro", written, record), kAuthRecordRead);
  EXPECT_TRUE(std::equal(record.digest.begin(), record.digest.end(), value));
  EXPECT_EQ(record.name, "Taro Y");
  EXPECT_EQ(record.mail, "taro@example.jp");
  EXPECT_EQ(record.issuerCode, 2);
  EXPECT_TRUE(record.expiry.IsZero());

  // An existing output file, a received key that cannot be encrypted for, and an unreadable own
  // public key each give their own status, and the last leaves no file.
  EXPECT_EQ(authenticator.MakeReverseAuthKey(taro, "Taro Y", "t", value),
            CKeyAuthenticator::kReverseTargetExists);
  WriteAll(inbox / "Broken.vpub", std::vector<uint8_t>(152, 0));
  EXPECT_EQ(authenticator.MakeReverseAuthKey(inbox / "Broken.vpub", "B", "b", value),
            CKeyAuthenticator::kReverseEncryptFailed);
  keys.SetOwnKeyFiles(App() / "Gone.vpub", App() / "HanaPrivate.vpri");
  EXPECT_EQ(authenticator.MakeReverseAuthKey(PutPublicKey(inbox, "Jiro"), "J", "j", value),
            CKeyAuthenticator::kReverseOwnKeyUnreadable);
  EXPECT_FALSE(fs::exists(inbox / "Jiro))Gone-auth.vpub"));
}

TEST_F(AuthenticatorTest, ReverseAuthKeyForTheSenderOfAContainer) {
  OpenHanaFolder();
  // A minimal container carrying the sender's public key stands in as the source of the reverse
  // auth key.
  WriteMiniContainer(inbox / "letter.zqf", CachedKeyPair("Taro").publicFile);
  uint8_t value[65] = {};
  for (int i = 0; i < 65; ++i) value[i] = static_cast<uint8_t>(0xC0 + i);

  // The temporary key's name: the first 32 SHA-512 bytes, negated when the top bit is set,
  // each giving 'A' + v % 27.
  uint8_t digest[64];
  SHA512(value, sizeof value, digest);
  std::string expected;
  for (int i = 0; i < 32; ++i) {
    // Bytes with the top bit set are replaced by 256 − v. Then v % 27 maps to 'A'…'[', e.g. 0x90 →
    // 112 → 112 % 27 = 4 → 'E'.
    const uint8_t v = (digest[i] & 0x80) ? static_cast<uint8_t>(256 - digest[i]) : digest[i];
    expected.push_back(static_cast<char>('A' + v % 27));
  }
  EXPECT_EQ(CKeyAuthenticator::ReverseTemporaryKeyName(value), expected + ".vpub");
  for (char c : expected) EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '[');

  fs::path written;
  ASSERT_EQ(authenticator.MakeReverseAuthKey(inbox / "letter.zqf", "Taro", "t@x", value, &written),
            CKeyAuthenticator::kReverseWritten);
  EXPECT_EQ(written, inbox / (expected + "))Hana-auth.vpub"));
  // The public key taken out of the container is written under the temporary name only while the
  // auth key is made, and removed afterwards.
  EXPECT_FALSE(fs::exists(inbox / (expected + ".vpub")));  // the temporary key is gone
  AuthRecord record;
  ASSERT_EQ(ReadAs("Taro", written, record), kAuthRecordRead);
  EXPECT_EQ(record.issuerCode, 2);

  // Twenty zero bytes are not a readable container, so the source is reported unreadable.
  WriteAll(inbox / "empty.zqf", std::vector<uint8_t>(20, 0));
  EXPECT_EQ(authenticator.MakeReverseAuthKey(inbox / "empty.zqf", "x", "y", value),
            CKeyAuthenticator::kReverseSourceUnreadable);
}

TEST_F(AuthenticatorTest, CandidatesShowOwnKeyAndHistory) {
  OpenHanaFolder();
  const fs::path taro = PutPublicKey(App(), "Taro");
  PutPublicKey(App(), "Jiro");
  WriteAll(App() / "Hana))Taro-auth.vpub", std::vector<uint8_t>(284, 0));
  WriteAll(App() / ".Saburo.vpub", CachedKeyPair("Jiro").publicFile);
  ASSERT_FALSE(authenticator.Authenticate(taro, true).empty());

  // The open pair's own public key comes first, then the other public keys by name. The all-zero
  // auth-key-named file and the dot-prefixed file are left out, and the flag for authenticated
  // comes from the history.
  const std::vector<AuthCandidate> candidates = authenticator.Candidates(App());
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].fileName, "Hana.vpub");
  EXPECT_TRUE(candidates[0].ownPublicKey);
  EXPECT_EQ(candidates[1].fileName, "Jiro.vpub");
  EXPECT_FALSE(candidates[1].authenticated);
  EXPECT_EQ(candidates[2].fileName, "Taro.vpub");
  EXPECT_TRUE(candidates[2].authenticated);
}

}  // namespace
}  // namespace sorvane::test
