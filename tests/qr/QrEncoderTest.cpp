#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CodePage932.h"
#include "qr/QrBarcode.h"
#include "qr/QrCode.h"
#include "qr/QrSegment.h"
#include "qr/ReedSolomon.h"
#include "tests/qr/ZbarReader.h"

namespace sorvane {
namespace {

// ---------------------------------------------------------------------------------------------
// Content makers. Deterministic, but varied enough that no mask or block happens to be trivial.

std::string Digits(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += static_cast<char>('0' + (x >> 16) % 10);
  }
  return s;
}

std::string Alphanumerics(size_t n) {
  static const char set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  std::string s;
  uint32_t x = 777;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += set[(x >> 16) % 45];
  }
  return s;
}

// Bytes that no other mode can take (lower case letters) mixed with arbitrary 8-bit values
// that cannot pair up into Kanji: every other byte is below 0x40.
std::string Bytes(size_t n) {
  std::string s;
  uint32_t x = 99;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    if (i % 2 == 0) {
      s += static_cast<char>('a' + (x >> 16) % 26);
    } else {
      s += static_cast<char>((x >> 16) % 0x40);
    }
  }
  return s;
}

// Shift-JIS level 1 kanji (lead 0x88-0x97, trail 0x40-0x7E, 0x80-0xFC), n characters.
std::string Kanji(size_t n) {
  std::string s;
  uint32_t x = 4242;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const auto lead = static_cast<char>(0x89 + (x >> 16) % 14);
    uint32_t trail = 0x40 + (x >> 8) % 0xBC;
    if (trail >= 0x7F) ++trail;  // 0x7F is no trail byte
    s += lead;
    s += static_cast<char>(trail);
  }
  return s;
}

std::string ContentOf(QrMode mode, size_t chars) {
  switch (mode) {
    case QrMode::Numeric:
      return Digits(chars);
    case QrMode::Alphanumeric:
      return Alphanumerics(chars);
    case QrMode::Byte:
      return Bytes(chars);
    case QrMode::Kanji:
      return Kanji(chars);
  }
  return {};
}

const char* ModeName(QrMode mode) {
  switch (mode) {
    case QrMode::Numeric:
      return "numeric";
    case QrMode::Alphanumeric:
      return "alphanumeric";
    case QrMode::Byte:
      return "byte";
    case QrMode::Kanji:
      return "kanji";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------
// Fixed facts of the symbology.

// The symbology's worked example: "01234567" at 1-M, 16 data and 10 error correction codewords.
TEST(QrEncoder, WorkedExampleCodewords) {
  const auto code = CQrCode::Encode("01234567");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->Version(), 1);
  const std::vector<uint8_t> expected = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC,
                                         0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xA5, 0x24,
                                         0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
  EXPECT_EQ(code->Codewords(), expected);
}

TEST(QrEncoder, FieldArithmetic) {
  EXPECT_EQ(CReedSolomon::Power(8), 0x1D);  // x^8 reduced by the field polynomial 0x11D
  EXPECT_EQ(CReedSolomon::Power(255), 1);
  EXPECT_EQ(CReedSolomon::Multiply(0x80, 0x02), 0x1D);
  for (int a = 1; a < 256; ++a) {
    // Every non-zero element has an inverse: a * a^254 = 1.
    uint8_t p = 1;
    for (int k = 0; k < 254; ++k) p = CReedSolomon::Multiply(p, static_cast<uint8_t>(a));
    ASSERT_EQ(CReedSolomon::Multiply(static_cast<uint8_t>(a), p), 1) << a;
  }
}

TEST(QrEncoder, FormatAndVersionInformation) {
  // Level M, masks 0 to 7, after the XOR with 101010000010010.
  const uint32_t format[8] = {0b101010000010010, 0b101000100100101, 0b101111001111100,
                              0b101101101001011, 0b100010111111001, 0b100000011001110,
                              0b100111110010111, 0b100101010100000};
  for (int m = 0; m < 8; ++m) EXPECT_EQ(CQrCode::FormatBits(m), format[m]) << "mask " << m;
  EXPECT_EQ(CQrCode::VersionBits(7), 0x07C94u);
  EXPECT_EQ(CQrCode::VersionBits(8), 0x085BCu);
  EXPECT_EQ(CQrCode::VersionBits(21), 0x15683u);
  EXPECT_EQ(CQrCode::VersionBits(40), 0x28C69u);
}

TEST(QrEncoder, CodewordCountsPerVersion) {
  struct Row {
    int version, total, remainder, dataM;
  };
  const Row rows[] = {{1, 26, 0, 16},      {2, 44, 7, 28},      {6, 172, 7, 108},
                      {7, 196, 0, 124},    {10, 346, 0, 216},   {14, 581, 3, 365},
                      {21, 1156, 4, 714},  {27, 1828, 4, 1128}, {28, 1921, 3, 1193},
                      {35, 2876, 0, 1812}, {40, 3706, 0, 2334}};
  for (const Row& r : rows) {
    EXPECT_EQ(CQrCode::TotalCodewords(r.version), r.total) << "version " << r.version;
    EXPECT_EQ(CQrCode::RemainderBits(r.version), r.remainder) << "version " << r.version;
    EXPECT_EQ(CQrCode::DataCodewords(r.version), r.dataM) << "version " << r.version;
  }
}

// Capacities at level M: content of exactly the capacity of a version lands in that version,
// one character more needs the next one (or does not fit at all after version 40).
TEST(QrEncoder, CapacityAtLevelM) {
  struct Row {
    int version;
    QrMode mode;
    size_t capacity;
  };
  const Row rows[] = {
      {1, QrMode::Numeric, 34},    {1, QrMode::Alphanumeric, 20},
      {1, QrMode::Byte, 14},       {1, QrMode::Kanji, 8},
      {10, QrMode::Numeric, 513},  {10, QrMode::Alphanumeric, 311},
      {10, QrMode::Byte, 213},     {10, QrMode::Kanji, 131},
      {40, QrMode::Numeric, 5596}, {40, QrMode::Alphanumeric, 3391},
      {40, QrMode::Byte, 2331},    {40, QrMode::Kanji, 1435},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(ModeName(r.mode)) + " version " + std::to_string(r.version));
    const auto fits = CQrCode::Encode(ContentOf(r.mode, r.capacity));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->Version(), r.version);
    const auto over = CQrCode::Encode(ContentOf(r.mode, r.capacity + 1));
    if (r.version == 40) {
      EXPECT_FALSE(over);
    } else {
      ASSERT_TRUE(over);
      EXPECT_EQ(over->Version(), r.version + 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Segmentation.

std::vector<QrMode> Modes(const std::vector<QrSegment>& segments) {
  std::vector<QrMode> modes;
  for (const QrSegment& s : segments) modes.push_back(s.mode);
  return modes;
}

TEST(QrSegments, KanjiRangeBoundaries) {
  struct Row {
    unsigned lead, trail;
    bool kanji;
  };
  const Row rows[] = {{0x81, 0x40, true},  {0x81, 0x3F, false}, {0x9F, 0xFC, true},
                      {0x9F, 0xFD, false}, {0xE0, 0x40, true},  {0xEA, 0xFC, true},
                      {0xEB, 0xBF, true},  {0xEB, 0xC0, false}, {0xEC, 0x40, false},
                      {0xED, 0x40, false}, {0xA0, 0x40, false}, {0x80, 0x40, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(
        QrIsKanjiPair(static_cast<unsigned char>(r.lead), static_cast<unsigned char>(r.trail)),
        r.kanji)
        << std::hex << r.lead << ' ' << r.trail;
  }
}

TEST(QrSegments, CheapestSplit) {
  // A short digit run inside bytes costs more as its own segment: one byte segment.
  EXPECT_EQ(Modes(QrSplitSegments("abc123def", 1)), std::vector<QrMode>{QrMode::Byte});
  // A long one pays for the two extra headers.
  const auto split = QrSplitSegments("abc" + std::string(20, '7') + "def", 1);
  EXPECT_EQ(Modes(split), (std::vector<QrMode>{QrMode::Byte, QrMode::Numeric, QrMode::Byte}));
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1].bytes, std::string(20, '7'));
  EXPECT_EQ(QrSegmentsBitLength(split, 1),
            size_t{(4 + 8 + 24) + (4 + 10 + 6 * 10 + 7) + (4 + 8 + 24)});

  // Kanji stay Kanji, the NEC extension character 0xED40 goes in byte mode, and an upper-case
  // ASCII run long enough becomes alphanumeric.
  const std::string mixed = Kanji(6) + "\xED\x40" + Kanji(6) + "HTTPS://EXAMPLE.ORG/ABCDEF";
  const auto segments = QrSplitSegments(mixed, 5);
  EXPECT_EQ(Modes(segments), (std::vector<QrMode>{QrMode::Kanji, QrMode::Byte, QrMode::Kanji,
                                                  QrMode::Alphanumeric}));
  std::string joined;
  for (const QrSegment& s : segments) joined += s.bytes;
  EXPECT_EQ(joined, mixed);

  // A lead byte at the very end has no partner: a byte of its own.
  const auto tail = QrSplitSegments(Kanji(3) + "\x88", 1);
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back().mode, QrMode::Byte);
}

TEST(QrSegments, LongSegmentsSplitAtTheirCountLimit) {
  // Byte mode counts to 255 in versions 1 to 9; the split keeps every segment within that.
  const std::string bytes = Bytes(600);
  const auto segments = QrSplitSegments(bytes, 9);
  size_t total = 0;
  for (const QrSegment& s : segments) {
    EXPECT_LE(s.charCount, 255u);
    total += s.bytes.size();
  }
  EXPECT_EQ(total, bytes.size());
  EXPECT_NE(QrSegmentsBitLength(segments, 9), SIZE_MAX);
  EXPECT_EQ(QrSegmentsBitLength({QrMakeSegment(QrMode::Byte, bytes)}, 9), SIZE_MAX);
}

TEST(QrSegments, EmptyContentMakesAnEmptySymbol) {
  const auto code = CQrCode::Encode("");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->Version(), 1);
}

// ---------------------------------------------------------------------------------------------
// Penalty scoring on hand-made matrices.

std::vector<uint8_t> Matrix(const std::vector<std::string>& rows) {
  std::vector<uint8_t> m;
  for (const std::string& r : rows) {
    for (char c : r) m.push_back(c == '#' ? 1 : 0);
  }
  return m;
}

TEST(QrPenalty, RunsBlocksAndBalance) {
  // All dark 5 x 5: ten runs of five (3 each), sixteen 2 x 2 blocks (3 each), 100 % dark.
  QrPenalty p = CQrCode::ScorePenalty(std::vector<uint8_t>(25, 1), 5);
  EXPECT_EQ(p.runs, 30);
  EXPECT_EQ(p.blocks, 48);
  EXPECT_EQ(p.finderLike, 0);
  EXPECT_EQ(p.balance, 100);

  // A checkerboard scores nothing.
  std::vector<uint8_t> board(36);
  for (size_t i = 0; i < 36; ++i) board[i] = static_cast<uint8_t>((i / 6 + i % 6) % 2);
  EXPECT_EQ(CQrCode::ScorePenalty(board, 6).Total(), 0);

  // A run of seven in one row: 3 + 2.
  p = CQrCode::ScorePenalty(
      Matrix({"#######", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"}), 7);
  EXPECT_EQ(p.runs, 5);
  EXPECT_EQ(p.blocks, 0);

  // Balance: 55 of 100 dark is one full step of 5 %, 54 is none.
  for (size_t dark : {54u, 55u, 45u, 46u}) {
    std::vector<uint8_t> m(100, 0);
    for (size_t i = 0; i < dark; ++i) m[i] = 1;
    EXPECT_EQ(CQrCode::ScorePenalty(m, 10).balance, (dark == 55 || dark == 45) ? 10 : 0) << dark;
  }
}

TEST(QrPenalty, FinderLikePatterns) {
  // One row under test, the rest light; columns then hold at most one dark module each, which
  // forms no pattern.
  auto finderLike = [](const std::string& row) {
    std::vector<std::string> rows(row.size(), std::string(row.size(), '.'));
    rows[0] = row;
    return CQrCode::ScorePenalty(Matrix(rows), static_cast<int>(row.size())).finderLike;
  };
  EXPECT_EQ(finderLike("#.###.#...."), 40);               // light area after
  EXPECT_EQ(finderLike("....#.###.#"), 40);               // light area before
  EXPECT_EQ(finderLike("#.###.#"), 40);                   // the quiet zone is light
  EXPECT_EQ(finderLike("#..#.###.#..#"), 0);              // only two light modules on each side
  EXPECT_EQ(finderLike("#.##.#...."), 0);                 // 1:1:2:1:1 is no finder ratio
  EXPECT_EQ(finderLike("##..######..##........"), 40);    // the same ratio at twice the width
  EXPECT_EQ(finderLike("#..#.###.#....#.###.#..#"), 80);  // two patterns sharing one light area
}

// ---------------------------------------------------------------------------------------------
// Against a real reader.

class QrZbar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ZbarAvailable()) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
  }
};

TEST_F(QrZbar, ReadsEveryModeInVersions1_10_40) {
  struct Row {
    QrMode mode;
    int version;
    size_t chars;
  };
  const Row rows[] = {
      {QrMode::Numeric, 1, 34},    {QrMode::Alphanumeric, 1, 20},
      {QrMode::Byte, 1, 14},       {QrMode::Kanji, 1, 8},
      {QrMode::Numeric, 10, 500},  {QrMode::Alphanumeric, 10, 300},
      {QrMode::Byte, 10, 200},     {QrMode::Kanji, 10, 125},
      {QrMode::Numeric, 40, 5596}, {QrMode::Alphanumeric, 40, 3391},
      {QrMode::Byte, 40, 2331},    {QrMode::Kanji, 40, 1435},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(ModeName(r.mode)) + " version " + std::to_string(r.version));
    const std::string content = ContentOf(r.mode, r.chars);
    const auto code = CQrCode::Encode(content);
    ASSERT_TRUE(code);
    ASSERT_EQ(code->Version(), r.version);
    const auto segments = QrSplitSegments(content, r.version);
    EXPECT_EQ(Modes(segments), std::vector<QrMode>{r.mode});
    const auto read = test::ZbarDecode(*code);
    ASSERT_TRUE(read) << "zbar found no symbol";
    EXPECT_EQ(*read, content);
  }
}

// Every version's alignment patterns, version information and block structure.
TEST_F(QrZbar, ReadsEveryVersionFilledToCapacity) {
  for (int v = 1; v <= 40; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    const size_t countBits = v <= 9 ? 8 : 16;
    const size_t chars = (static_cast<size_t>(CQrCode::DataCodewords(v)) * 8 - 4 - countBits) / 8;
    const std::string content = Bytes(chars);
    const auto code = CQrCode::Encode(content);
    ASSERT_TRUE(code);
    ASSERT_EQ(code->Version(), v);
    const auto read = test::ZbarDecode(*code, 2);
    ASSERT_TRUE(read) << "zbar found no symbol";
    EXPECT_EQ(*read, content);
  }
}

// The reader takes the format and version information from either copy; spoiling one copy at a
// time makes it depend on the other, so both copies are checked where they stand.
TEST_F(QrZbar, EachCopyOfFormatAndVersionInformationReads) {
  using Modules = std::vector<std::pair<int, int>>;
  for (const std::string& content : {std::string("HELLO QR"), Bytes(200)}) {
    const auto code = CQrCode::Encode(content);
    ASSERT_TRUE(code);
    const int n = code->Size();
    SCOPED_TRACE("version " + std::to_string(code->Version()));
    // Six modules of each format copy (more than the three errors its code corrects).
    const Modules formatNearTopLeft = {{8, 0}, {8, 2}, {8, 4}, {8, 7}, {2, 8}, {5, 8}};
    const Modules formatSplit = {{n - 1, 8}, {n - 3, 8}, {n - 6, 8},
                                 {8, n - 1}, {8, n - 3}, {8, n - 6}};
    std::vector<Modules> spoil = {formatNearTopLeft, formatSplit};
    if (code->Version() >= 7) {
      Modules topRight;
      Modules bottomLeft;
      for (int i = 0; i < 6; ++i) {
        topRight.push_back({n - 11 + i % 3, i});
        bottomLeft.push_back({i, n - 11 + i % 3});
      }
      spoil.push_back(topRight);
      spoil.push_back(bottomLeft);
    }
    for (size_t k = 0; k < spoil.size(); ++k) {
      const auto read = test::ZbarDecode(*code, 3, spoil[k]);
      ASSERT_TRUE(read) << "copy " << k << " spoiled";
      EXPECT_EQ(*read, content) << "copy " << k << " spoiled";
    }
  }
}

// All eight masks are scored; the chosen one has the lowest penalty (the lowest number on a
// tie), and every mask reads back, so each mask pattern is the one a reader removes.
TEST_F(QrZbar, MaskChoiceAndEveryMaskReadable) {
  const std::string contents[] = {"01234567", Alphanumerics(60),
                                  Kanji(40) + "https://example.org/d/?pk=00"};
  for (const std::string& content : contents) {
    const auto chosen = CQrCode::Encode(content);
    ASSERT_TRUE(chosen);
    SCOPED_TRACE("version " + std::to_string(chosen->Version()));
    int lowest = -1;
    int lowestMask = -1;
    for (int m = 0; m < 8; ++m) {
      const auto fixed = CQrCode::Encode(content, m, 1);
      ASSERT_TRUE(fixed);
      ASSERT_EQ(fixed->Version(), chosen->Version());
      EXPECT_EQ(fixed->Mask(), m);
      const int score = fixed->Penalty().Total();
      if (lowest < 0 || score < lowest) {
        lowest = score;
        lowestMask = m;
      }
      const auto read = test::ZbarDecode(*fixed);
      ASSERT_TRUE(read) << "mask " << m;
      EXPECT_EQ(*read, content) << "mask " << m;
    }
    EXPECT_EQ(chosen->Penalty().Total(), lowest);
    EXPECT_EQ(chosen->Mask(), lowestMask);
  }
}

// The barcode this program shows: the sentence in Kanji mode and the page URL behind it.
TEST_F(QrZbar, OwnKeyBarcodeReadsBack) {
  std::string keyText;
  for (int i = 0; i < 128; ++i)
    keyText += "0123456789abcdef"[(i * 7) % 16], keyText += "0123456789abcdef"[(i * 11) % 16];
  const std::string url =
      "https://service.example.jp/d/?pk=" + keyText +
      "&ma=taro.yamada%40example.co.jp&nm=5bGx55Sw5aSq6YOO\r\n&gt=1700000000&op=1&pt=0";
  const std::string content = OwnKeyBarcodeContent(url);
  EXPECT_EQ(Cp932ToUtf8(content),
            "これは、フェロリンクのURLと登録する公開鍵情報(1024bit)です。" + url);
  const auto code = MakeOwnKeyBarcode(url);
  ASSERT_TRUE(code);
  const auto modes = Modes(QrSplitSegments(content, code->Version()));
  EXPECT_NE(std::find(modes.begin(), modes.end(), QrMode::Kanji), modes.end());
  const auto read = test::ZbarDecode(*code);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, content);
}

}  // namespace
}  // namespace sorvane
