#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"
#include "qr/QrImage.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// A version-10 symbol: 57 modules, a 65-pixel image, a 130-pixel bitmap.
CQrCode Version10() {
  auto code = CQrCode::Encode(std::string(200, 'q'));
  if (!code || code->Version() != 10) throw std::runtime_error("expected a version-10 symbol");
  return *code;
}

TEST(QrImage, BorderOfFourWhiteModules) {
  const CQrCode code = Version10();
  const CQrImage image(code);
  ASSERT_EQ(code.Size(), 57);
  ASSERT_EQ(image.Side(), 65);
  for (int y = 0; y < image.Side(); ++y) {
    for (int x = 0; x < image.Side(); ++x) {
      const int i = x - 4;
      const int j = y - 4;
      const bool inside = i >= 0 && j >= 0 && i < code.Size() && j < code.Size();
      ASSERT_EQ(image.IsBlack(x, y), inside && code.IsDark(i, j)) << x << ',' << y;
    }
  }
}

TEST(QrImage, Version10BitmapFile) {
  const CQrCode code = Version10();
  const CQrImage image(code);
  const std::vector<uint8_t> bmp = image.BitmapFile();
  ASSERT_EQ(bmp.size(), 2662u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(LoadU32(&bmp[2]), 2662u);   // file size 62 + S
  EXPECT_EQ(LoadU32(&bmp[6]), 0u);      // reserved
  EXPECT_EQ(LoadU32(&bmp[10]), 62u);    // pixel data offset
  EXPECT_EQ(LoadU32(&bmp[14]), 40u);    // information header size
  EXPECT_EQ(LoadI32(&bmp[18]), 130);    // width
  EXPECT_EQ(LoadI32(&bmp[22]), 130);    // height, bottom-up
  EXPECT_EQ(LoadU16(&bmp[26]), 1);      // planes
  EXPECT_EQ(LoadU16(&bmp[28]), 1);      // bits per pixel
  EXPECT_EQ(LoadU32(&bmp[30]), 0u);     // no compression
  EXPECT_EQ(LoadU32(&bmp[34]), 2600u);  // S = ((130 + 31) / 32) * 4 * 130
  EXPECT_EQ(LoadI32(&bmp[38]), 3780);
  EXPECT_EQ(LoadI32(&bmp[42]), 3780);
  EXPECT_EQ(LoadU32(&bmp[46]), 0u);
  EXPECT_EQ(LoadU32(&bmp[50]), 0u);
  const std::vector<uint8_t> colours(bmp.begin() + 54, bmp.begin() + 62);
  EXPECT_EQ(colours, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));

  // Every pixel, read the way a bitmap reader does: rows of 20 bytes from the bottom, bit 0 =
  // colour 0 = black; each module is 2 x 2 pixels; padding bits are zero.
  const size_t stride = 20;
  for (int y = 0; y < 130; ++y) {
    const uint8_t* row = &bmp[62 + static_cast<size_t>(129 - y) * stride];
    for (int x = 0; x < 160; ++x) {
      const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
      if (x >= 130) {
        ASSERT_FALSE(bit) << "padding at " << x << ',' << y;
      } else {
        ASSERT_EQ(!bit, image.IsBlack(x / 2, y / 2)) << x << ',' << y;
      }
    }
  }
}

TEST(QrImage, PackedDibForTheClipboard) {
  const CQrImage image(Version10());
  const std::vector<uint8_t> dib = image.PackedDib();
  const std::vector<uint8_t> bmp = image.BitmapFile();
  ASSERT_EQ(dib.size(), 48u + 2600u);
  EXPECT_EQ(LoadU32(&dib[0]), 40u);
  EXPECT_EQ(dib, std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));
}

TEST(QrImage, SaveReplacesAndReportsFailure) {
  test::TempDir dir;
  const CQrImage image(Version10());
  test::RecordingUserInterface ui;

  // Over an existing file (even one without write permission): replaced, no question.
  const auto target = dir / "key-QRCode.bmp";
  test::WriteAll(target, {1, 2, 3});
  ::chmod(target.c_str(), 0444);
  ASSERT_TRUE(image.SaveBitmapFile(target, ui));
  EXPECT_EQ(test::ReadAll(target), image.BitmapFile());
  EXPECT_TRUE(ui.messages.empty());

  // A folder that does not exist: the message, no file, nothing left behind.
  const auto missing = dir / "no-such-folder" / "x.bmp";
  EXPECT_FALSE(image.SaveBitmapFile(missing, ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "ファイルオープンエラー");
  EXPECT_FALSE(std::filesystem::exists(missing));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace sorvane
