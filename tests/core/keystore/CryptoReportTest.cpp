// How failed provider operations are worded: the catalogue text of each kind of failure, the
// system's own text in its place when the system gave one, the three prefixes, and the
// failures the callers word themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keystore/CryptoReport.h"
#include "tests/support/RecordingUserInterface.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::RecordingUserInterface;

// Each failure kind maps to a fixed catalogue text. A system text given as the second argument
// replaces that text for every kind, with nothing added.
TEST(CryptoReport, EachFailureHasItsCatalogueTextUnlessTheSystemGaveOne) {
  // The catalogue language is shared by the whole process, so each test sets it before comparing
  // texts.
  TheCatalogue().SetLanguage(Language::Japanese);
  const struct {
    CryptoFailure code;
    const char* text;
  } cases[] = {
      {CryptoFailure::KeyFileDamaged,
       "鍵ファイルが壊れています（長さの欄がファイルの大きさと合いません）。"},
      {CryptoFailure::NoKey, "鍵が読み込まれていません。"},
      {CryptoFailure::BadKeyBlob, "鍵データの形式が正しくありません。"},
      {CryptoFailure::BadDataLength, "データの長さが正しくありません。"},
      {CryptoFailure::KeyNotExportable, "この鍵は書き出せません。"},
      {CryptoFailure::CannotDeriveRsaKey,
       "ハッシュ値からRSA鍵を導出することはできません（無効なアルゴリズムが指定されました）。"},
      {CryptoFailure::OperationFailed, "暗号処理に失敗しました。"},
  };
  for (const auto& c : cases) {
    const CryptoResult plain = CryptoResult::Failure(c.code);
    // The expected text is streamed so that a failing row can be identified.
    EXPECT_TRUE(HasCryptoFailureText(plain)) << c.text;
    EXPECT_EQ(CryptoFailureText(plain), c.text);
    // The same system text is used for every kind, so the catalogue wording plays no part in the
    // result.
    const CryptoResult withSystemText =
        CryptoResult::Failure(c.code, "error:0200006E:rsa routines::data too large for key size");
    EXPECT_EQ(CryptoFailureText(withSystemText),
              "error:0200006E:rsa routines::data too large for key size")
        << c.text;
  }
}

TEST(CryptoReport, UnwritableKeyFileNamesTheFileAndTheSystemsReason) {
  TheCatalogue().SetLanguage(Language::Japanese);
  // Unlike the kinds above, a write failure puts the path and the system reason into the catalogue
  // template instead of letting the reason replace it.
  const CryptoResult result =
      CryptoResult::Failure(CryptoFailure::KeyFileWriteFailed, "Permission denied", "/keys/a.vpub");
  EXPECT_EQ(CryptoFailureText(result),
            "鍵ファイル /keys/a.vpub を書き込めません: Permission denied");
  // The English template places the path and reason in the same order.
  TheCatalogue().SetLanguage(Language::English);
  EXPECT_EQ(CryptoFailureText(result), "Cannot write the key file /keys/a.vpub: Permission denied");
  // Japanese is set again so that later tests start from the language they assume.
  TheCatalogue().SetLanguage(Language::Japanese);
}

TEST(CryptoReport, PrefixesOfTheThreeProviderClasses) {
  TheCatalogue().SetLanguage(Language::Japanese);
  const CryptoResult noKey = CryptoResult::Failure(CryptoFailure::NoKey);
  RecordingUserInterface ui;
  // The three reporters differ only in the prefix placed before the same failure text; the third
  // adds none.
  ReportCryptApiError(ui, noKey);
  ReportCryptApiKeyError(ui, noKey);
  ReportCryptoFailure(ui, noKey);
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{
                                   "CryptAPIエラー: 鍵が読み込まれていません。",
                                   "CryptAPIエラー... : 鍵が読み込まれていません。",
                                   "鍵が読み込まれていません。",
                               }));
  // Every reporter shows its message as an error.
  for (const auto& message : ui.messages) EXPECT_EQ(message.kind, MessageKind::Error);
}

TEST(CryptoReport, SuccessAndTheFailuresCallersWordThemselvesShowNothing) {
  // A default-constructed result is success. The other three failures carry no text even when a
  // path is given, because their callers word them.
  const CryptoResult results[] = {
      CryptoResult(),
      CryptoResult::Failure(CryptoFailure::KeyFileUnreadable, "", "/keys/absent.vpub"),
      CryptoResult::Failure(CryptoFailure::NoSuchSlot),
      CryptoResult::Failure(CryptoFailure::BlockTooLong),
  };
  RecordingUserInterface ui;
  for (const CryptoResult& result : results) {
    // No text and an empty string go together, and in that case all twelve reporter calls (four
    // results, three reporters) show nothing.
    EXPECT_FALSE(HasCryptoFailureText(result));
    EXPECT_EQ(CryptoFailureText(result), "");
    ReportCryptApiError(ui, result);
    ReportCryptApiKeyError(ui, result);
    ReportCryptoFailure(ui, result);
  }
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace sorvane
