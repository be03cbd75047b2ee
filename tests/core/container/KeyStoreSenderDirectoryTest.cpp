#include <functional>

#include "core/container/DecryptionJob.h"
#include "core/container/EncryptionJob.h"
#include "core/container/KeyStoreSenderDirectory.h"
#include "core/keystore/AuthKeyFile.h"
#include "tests/core/container/AdaptersFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using Match = ISenderDirectory::Match;

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

class SenderDirectoryTest : public AdaptersTest {
 protected:
  SenderDirectoryTest() {
    fs::create_directories(TaroHome());
    // Hana authenticated Taro's public key; Taro encrypts for her with that auth key.
    hanaForTaro_ = Authenticate(Hana(), PutPublicKey(TaroHome(), Taro()));
  }

  fs::path TaroHome() const { return App() / "taro-home"; }
  fs::path Out() const { return App() / "out"; }

  // Taro encrypts a file for Hana with the given recipient key; the container lands in the inbox.
  fs::path EncryptFromTaro(const std::string& name, const std::string& text,
                           const fs::path& recipientKey) {
    const fs::path input = Inbox() / name;
    WriteAll(input, Bytes(text));
    EncryptionRequest request;
    request.promptsOn = false;
    request.inputs = {input};
    request.recipients = {RecipientKey::FromFile(recipientKey)};
    request.ownPublicKey = Taro().publicKey;
    request.ownPrivateKey = Taro().privateKey;
    request.ownName = Taro().name;
    request.ownMail = Taro().mail;
    RecordingUserInterface taroUi;
    CEncryptionJob job(taroUi);
    EXPECT_EQ(job.Run(request).encryptedCount, 1u)
        << (taroUi.messages.empty() ? "" : taroUi.messages[0].text);
    fs::remove(input);
    return CEncryptionJob::OutputPathFor(input, fs::path());
  }

  DecryptionResult DecryptAsHana(const fs::path& container) {
    fs::create_directories(Out());
    DecryptionRequest request;
    request.containers = {container};
    request.publicKeyFile = App() / "Hana.vpub";
    request.privateKeyFile = App() / "HanaPrivate.vpri";
    request.destinationFolder = Out();
    request.keepStoredNames = true;
    request.overwriteAll = true;
    CDecryptionJob job(ui_, &senders_);
    return job.Run(request);
  }

  // Taro as the container tells about him, with the name Hana's list holds.
  ContainerSender TaroAsListed() const {
    ContainerSender sender;
    sender.container = Inbox() / "letter.txt.zqf";
    sender.keyTag = Taro().KeyTag();
    sender.digest = Taro().Digest();
    sender.hasSenderBlock = true;
    sender.name = "Taro Y.";
    sender.mail = "taro@example.jp";
    sender.publicKeyFile = Taro().PublicImage();
    return sender;
  }

  // Auth keys Hana made in folder for others ("<other>))Hana-auth.vpub").
  std::vector<fs::path> ReverseKeysIn(const fs::path& folder) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 16 && name.compare(name.size() - 16, 16, "))Hana-auth.vpub") == 0)
        found.push_back(entry.path());
    }
    return found;
  }

  fs::path hanaForTaro_;
  CKeyStoreSenderDirectory senders_{keys_};
};

TEST_F(SenderDirectoryTest, MatchingComparesTheListedDataWithTheContainers) {
  ContainerSender jiro;
  jiro.keyTag = Jiro().KeyTag();
  jiro.digest = Saburo().Digest();  // a plain public key carries no digest to compare with
  jiro.hasSenderBlock = true;
  jiro.name = std::string(kJiroEntryName).substr(0, 19);  // all a sender block can carry
  jiro.mail = "jiro@example.jp";
  jiro.publicKeyFile = Jiro().PublicImage();

  struct Case {
    const char* what;
    ContainerSender base;
    std::function<void(ContainerSender&)> change;
    Match expected;
  } cases[] = {
      {"listed data", TaroAsListed(), [](ContainerSender&) {}, Match::Same},
      {"another name", TaroAsListed(), [](ContainerSender& s) { s.name = "Taro"; }, Match::Differs},
      {"another address", TaroAsListed(), [](ContainerSender& s) { s.mail = "t@example.jp"; },
       Match::Differs},
      {"no sender block", TaroAsListed(),
       [](ContainerSender& s) {
         s.hasSenderBlock = false;
         s.name.clear();
         s.mail.clear();
         s.publicKeyFile.clear();
       },
       Match::Same},
      {"another identity digest", TaroAsListed(),
       [](ContainerSender& s) { s.digest = Saburo().Digest(); }, Match::Differs},
      {"unknown key tag", TaroAsListed(),
       [](ContainerSender& s) {
         s.keyTag = Saburo().KeyTag();
         s.publicKeyFile = Saburo().PublicImage();
       },
       Match::Unknown},
      {"same tag, another key", TaroAsListed(),
       [](ContainerSender& s) { s.publicKeyFile = Saburo().PublicImage(); }, Match::Unknown},
      {"the user himself", TaroAsListed(),
       [](ContainerSender& s) {
         s.keyTag = Hana().KeyTag();
         s.digest = Hana().Digest();
         s.publicKeyFile = Hana().PublicImage();
         s.name = "anyone";
       },
       Match::Same},
      {"plain key below, long name as a block holds it", jiro, [](ContainerSender&) {},
       Match::Same},
      {"plain key below, another name", jiro, [](ContainerSender& s) { s.name = "Jiro"; },
       Match::Differs},
  };
  for (Case& c : cases) {
    ContainerSender sender = c.base;
    c.change(sender);
    EXPECT_EQ(senders_.MatchSender(sender), c.expected) << c.what;
  }
}

TEST_F(SenderDirectoryTest,
       DecryptingOffersTheUpdateAndTheReverseAuthKeyLetsTheSenderEncryptForTheUser) {
  const fs::path container = EncryptFromTaro("letter.txt", "Dear Hana", hanaForTaro_);
  ui_.yesNoAnswers = {true};
  const DecryptionResult first = DecryptAsHana(container);
  ASSERT_EQ(first.doneCount, 1u);
  EXPECT_TRUE(first.containers[0].senderUpdated);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{
                               TrFormat(TextId::DecryptUpdateSender, "Taro", "taro@example.jp")});
  EXPECT_EQ(ReadAll(Out() / "letter.txt"), Bytes("Dear Hana"));

  // The entry carries the container's name now, in the file and in the open table.
  const std::vector<CKeyManager::UserData> members = Table(ListFolder(), true);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "Taro");
  EXPECT_EQ(members[0].keyFileName, taroAuthKey_.filename().string());
  EXPECT_EQ(keys_.GetName(0), "Taro");

  // An auth key for Taro lies beside the container, and only it (the temporary key is gone).
  const std::vector<fs::path> reverse = ReverseKeysIn(Inbox());
  ASSERT_EQ(reverse.size(), 1u);
  EXPECT_EQ(fs::file_size(reverse[0]), 284u);
  size_t vpubCount = 0;
  for (const auto& entry : fs::directory_iterator(Inbox()))
    vpubCount += entry.path().extension() == ".vpub" && entry.path() != reverse[0] ? 1 : 0;
  EXPECT_EQ(vpubCount, 1u);  // Hana.vpub, put there for Taro's authentication
  AuthRecord record;
  RecordingUserInterface taroUi;
  ASSERT_EQ(ReadAuthRecord(taroUi, reverse[0], Taro().privateKey, record), kAuthRecordRead);
  EXPECT_TRUE(
      std::equal(record.digest.begin(), record.digest.end(), Hana().Digest().bytes.begin()));
  EXPECT_EQ(record.issuerCode, 2);
  EXPECT_EQ(record.name, "Hana Sato");

  // Taro encrypts for Hana with it: Hana opens the container as hers, and nothing differs now.
  ui_.questions.clear();
  fs::remove(Out() / "letter.txt");
  const fs::path second = EncryptFromTaro("reply.txt", "Dear Hana, again", reverse[0]);
  const DecryptionResult again = DecryptAsHana(second);
  ASSERT_EQ(again.doneCount, 1u) << (ui_.messages.empty() ? "" : ui_.messages.back().text);
  EXPECT_EQ(ReadAll(Out() / "reply.txt"), Bytes("Dear Hana, again"));
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_FALSE(again.containers[0].senderUpdated);
}

TEST_F(SenderDirectoryTest, DecliningTheUpdateChangesNothing) {
  const fs::path container = EncryptFromTaro("letter.txt", "Dear Hana", hanaForTaro_);
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(DecryptAsHana(container).doneCount, 1u);
  EXPECT_EQ(Table(ListFolder(), true)[0].name, "Taro Y.");
  EXPECT_TRUE(ReverseKeysIn(Inbox()).empty());
}

TEST_F(SenderDirectoryTest, UpdateResults) {
  ContainerSender sender = TaroAsListed();
  sender.container = EncryptFromTaro("letter.txt", "Dear Hana", hanaForTaro_);
  sender.name = "Taro";

  // Unknown senders are left alone.
  ContainerSender stranger = sender;
  stranger.keyTag = Saburo().KeyTag();
  stranger.publicKeyFile = Saburo().PublicImage();
  EXPECT_EQ(senders_.UpdateSender(stranger), ISenderDirectory::kNothingDone);

  // Without a readable own private key there is no identity to put into the auth key.
  keys_.SetOwnKeyFiles(App() / "Hana.vpub", App() / "missing" / "HanaPrivate.vpri");
  EXPECT_EQ(senders_.UpdateSender(sender), ISenderDirectory::kPrivateKeyError);
  // Without the own public key the auth key cannot be made.
  keys_.SetOwnKeyFiles(App() / "missing" / "Hana.vpub", App() / "HanaPrivate.vpri");
  EXPECT_EQ(senders_.UpdateSender(sender), ISenderDirectory::kOwnKeyError);
  EXPECT_EQ(Table(ListFolder(), true)[0].name, "Taro Y.");  // nothing written so far
  EXPECT_TRUE(ReverseKeysIn(Inbox()).empty());

  keys_.SetOwnKeyFiles(App() / "Hana.vpub", App() / "HanaPrivate.vpri");
  EXPECT_EQ(senders_.UpdateSender(sender), ISenderDirectory::kUpdated);
  // Once more: the auth key exists and the entry already agrees.
  EXPECT_EQ(senders_.UpdateSender(sender), ISenderDirectory::kNothingDone);
  EXPECT_EQ(ReverseKeysIn(Inbox()).size(), 1u);
}

TEST_F(SenderDirectoryTest, AListedKeyThatCannotBeUsedIsReported) {
  // Jiro's registered key file is damaged after registration; his container names no key.
  std::vector<uint8_t> damaged = ReadAll(jiroKey_);
  damaged.resize(40);
  fs::permissions(jiroKey_, fs::perms::owner_write, fs::perm_options::add);
  WriteAll(jiroKey_, damaged);
  ContainerSender jiro;
  jiro.container = Inbox() / "from-jiro.zqf";
  jiro.keyTag = Jiro().KeyTag();
  jiro.digest = Jiro().Digest();
  EXPECT_EQ(senders_.UpdateSender(jiro), ISenderDirectory::kListedKeyError);
  EXPECT_TRUE(ReverseKeysIn(jiroKey_.parent_path()).empty());
}

}  // namespace
}  // namespace sorvane::test
