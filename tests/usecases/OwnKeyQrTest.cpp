// The own key's barcode: the key checked, the owner's data taken from the key list folder
// unless given, and the registration page URL it carries.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/usecases/UseCaseFixture.h"
#include "usecases/OwnKeyQr.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::QrKeyOwner;

using OwnKeyQrTest = UseCaseTest;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(OwnKeyQrTest, TheOwnerComesFromTheKeyListFolderUnlessGiven) {
  const QrKeyOwner fromList = usecases::ReadQrKeyOwner(ui, publicKey, std::nullopt, std::nullopt);
  ASSERT_EQ(fromList.status, QrKeyOwner::Status::Ready);
  EXPECT_EQ(fromList.mail, "alice@example.org");
  EXPECT_EQ(fromList.name, "Alice Liddell");
  EXPECT_FALSE(fromList.modulusText.empty());

  const QrKeyOwner given =
      usecases::ReadQrKeyOwner(ui, publicKey, std::string("a@b.example"), std::string("A"));
  EXPECT_EQ(given.mail, "a@b.example");
  EXPECT_EQ(given.name, "A");
  EXPECT_EQ(given.modulusText, fromList.modulusText);
}

TEST_F(OwnKeyQrTest, KeysThatCannotStandBehindABarcode) {
  // A copy of the key away from its key list folder: no mail address known.
  const fs::path copy = work / "copy.vpub";
  fs::copy_file(publicKey, copy);
  struct Case {
    fs::path key;
    QrKeyOwner::Status status;
  };
  for (const Case& c :
       {Case{work / "absent.vpub", QrKeyOwner::Status::CannotOpenKey},
        Case{MakeFile("junk.vpub", "not a key"), QrKeyOwner::Status::KeyInvalid},
        Case{privateKey, QrKeyOwner::Status::KeyInvalid}, Case{copy, QrKeyOwner::Status::NoMail}}) {
    SCOPED_TRACE(c.key.string());
    EXPECT_EQ(usecases::ReadQrKeyOwner(ui, c.key, std::nullopt, std::nullopt).status, c.status);
  }
  EXPECT_EQ(usecases::ReadQrKeyOwner(ui, copy, std::string("x@y.example"), std::nullopt).status,
            QrKeyOwner::Status::Ready);
}

TEST_F(OwnKeyQrTest, TheKeyTextBarcodeIsMadeOnlyForAPublicKey) {
  const usecases::KeyTextBarcode made = usecases::MakeKeyTextQr(publicKey);
  EXPECT_EQ(made.status, QrKeyFileRead::Ok);
  ASSERT_TRUE(made.image.has_value());
  // 256 digits with header and end line need more than the smallest symbols: version 10 at
  // least (57 modules), with the white border.
  EXPECT_GE(made.image->Side(), 57 + 8);

  struct Case {
    fs::path key;
    QrKeyFileRead status;
  };
  for (const Case& c : {Case{work / "absent.vpub", QrKeyFileRead::CannotOpen},
                        Case{MakeFile("junk.vpub", "not a key"), QrKeyFileRead::Malformed},
                        Case{privateKey, QrKeyFileRead::Malformed}}) {
    SCOPED_TRACE(c.key.string());
    const usecases::KeyTextBarcode refused = usecases::MakeKeyTextQr(c.key);
    EXPECT_EQ(refused.status, c.status);
    EXPECT_FALSE(refused.image.has_value());
  }
}

TEST_F(OwnKeyQrTest, TheBarcodeCarriesTheRegistrationPage) {
  const QrKeyOwner owner =
      usecases::ReadQrKeyOwner(ui, publicKey, std::string("al+ice@example.org"), std::nullopt);
  const usecases::OwnKeyBarcode barcode = usecases::MakeOwnKeyQr(owner, "https://keys.example/");
  ASSERT_TRUE(barcode.image.has_value());
  EXPECT_EQ(barcode.url.rfind("https://keys.example/d/?pk=" + owner.modulusText, 0), 0u)
      << barcode.url;
  EXPECT_TRUE(Contains(barcode.url, "&ma=al%2Bice%40example%2Eorg&")) << barcode.url;
  // The name from the key list folder, Base64 of "Alice Liddell".
  EXPECT_TRUE(Contains(barcode.url, "&nm=QWxpY2UgTGlkZGVsbA==&")) << barcode.url;

  // A base URL too long for any barcode size leaves the image out.
  const usecases::OwnKeyBarcode tooLong =
      usecases::MakeOwnKeyQr(owner, "https://keys.example/" + std::string(4000, 'x') + "/");
  EXPECT_FALSE(tooLong.image.has_value());
}

}  // namespace
}  // namespace sorvane::test
