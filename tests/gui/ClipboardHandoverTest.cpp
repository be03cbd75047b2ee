/*
 * Checks how CClipboardHandover::Take reads the clipboard and how Message turns a result code into
 * text. Take splits clipboard text on commas, drops empty items and drops one line break at the
 * very end, then empties the clipboard. Empty text, binary data, text over MaxTextLength and a
 * null clipboard give no paths and an error code instead. Binary data is shown to stay on the
 * clipboard. Every test shares the application clipboard, and TearDown clears it so one test's
 * text cannot reach the next.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>
#include <vector>

#include "gui/app/ClipboardHandover.h"
#include "gui/common/UiText.h"

namespace sorvane::gui {
namespace {

// Turns paths into their native strings so they compare directly with the plain expected strings
// of the cases.
std::vector<std::string> Texts(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.push_back(path.native());
  return texts;
}

class ClipboardHandoverTest : public ::testing::Test {
 protected:
  // Clears the shared clipboard after each test, so text left by one test is never read by the
  // next.
  void TearDown() override { clipboard_->clear(); }
  // An emptied clipboard may have no data at all.
  bool HoldsText() const {
    const QMimeData* data = clipboard_->mimeData();
    return data != nullptr && data->hasText();
  }
  // The one application-wide clipboard, written and read by every test here.
  QClipboard* clipboard_ = QGuiApplication::clipboard();
};

// Splitting is by comma only: in "/x\ny,/z" the inner line break stays in the first item. In
// ",/a,,,/b," the empty items at both ends and in the middle are dropped, leaving "/a" and "/b".
TEST_F(ClipboardHandoverTest, TakesTheNonEmptyItemsInOrderAndEmptiesTheClipboard) {
  const struct {
    const char* text;
    std::vector<std::string> paths;
  } cases[] = {
      {"/home/u/a.txt", {"/home/u/a.txt"}},
      {"/a,/b,/c", {"/a", "/b", "/c"}},
      {"/a,,/b", {"/a", "/b"}},
      {",/a,,,/b,", {"/a", "/b"}},
      // Names keep their blanks; only one line break at the very end is dropped.
      {" /a b ,/c\n", {" /a b ", "/c"}},
      {"/a,/c\r\n", {"/a", "/c"}},
      {"/a\n\n", {"/a\n"}},
      {"/x\ny,/z", {"/x\ny", "/z"}},
      {"/日本語/ファイル.zqf,/b", {"/日本語/ファイル.zqf", "/b"}},
      // Text without a path is read all the same: nothing to do.
      {",,,", {}},
      {"\n", {}},
  };
  // Each case takes once and then expects no text on the clipboard, so Take must empty it even
  // when no path is found, as with ",,,".
  for (const auto& c : cases) {
    clipboard_->setText(QString::fromUtf8(c.text));
    const CClipboardHandover::Result result = CClipboardHandover::Take();
    EXPECT_EQ(result.code, CClipboardHandover::Read) << c.text;
    EXPECT_EQ(Texts(result.paths), c.paths) << c.text;
    EXPECT_FALSE(HoldsText()) << c.text;
  }
}

// A cleared clipboard and one holding an empty string both count as having no text.
TEST_F(ClipboardHandoverTest, NoTextIsAShellExtensionErrorAndLeavesTheClipboardAlone) {
  clipboard_->clear();
  EXPECT_EQ(CClipboardHandover::Take().code, CClipboardHandover::NoText);

  clipboard_->setText(QString());
  EXPECT_EQ(CClipboardHandover::Take().code, CClipboardHandover::NoText);

  // An image or other binary data is no path list; the user keeps it on the clipboard.
  auto* data = new QMimeData;
  data->setData(QStringLiteral("application/octet-stream"), QByteArray("\x00\x01\xff,\x02", 5));
  clipboard_->setMimeData(data);
  const CClipboardHandover::Result binary = CClipboardHandover::Take();
  EXPECT_EQ(binary.code, CClipboardHandover::NoText);
  EXPECT_TRUE(binary.paths.empty());
  // Guards the dereference on the next line; a null here would end the test rather than crash it.
  ASSERT_NE(clipboard_->mimeData(), nullptr);
  EXPECT_TRUE(clipboard_->mimeData()->hasFormat(QStringLiteral("application/octet-stream")));

  // The NoText message is expected as this exact text even with the Japanese catalogue selected.
  TheCatalogue().SetLanguage(Language::Japanese);
  EXPECT_EQ(Text(CClipboardHandover::Message(binary.code)),
            QStringLiteral("SORVANE System Error!! \n\nShell extension dll error."));
}

// Builds just over 1024*1024 characters of items, each ending in a comma. The trailing comma only
// adds an empty item, which is dropped, so exactly count paths come back. For this to pass, the
// text must also fit within MaxTextLength.
TEST_F(ClipboardHandoverTest, AMegabyteOfPathsIsReadAndAnOversizedTextIsRefused) {
  QString paths;
  int count = 0;
  while (paths.size() < 1024 * 1024) {
    paths += QStringLiteral("/home/user/documents/file-%1.txt,").arg(count++);
  }
  clipboard_->setText(paths);
  const CClipboardHandover::Result read = CClipboardHandover::Take();
  EXPECT_EQ(read.code, CClipboardHandover::Read);
  ASSERT_EQ(read.paths.size(), static_cast<size_t>(count));
  EXPECT_EQ(read.paths.back().native(),
            "/home/user/documents/file-" + std::to_string(count - 1) + ".txt");

  // One character over MaxTextLength is refused as NoText, with no paths.
  clipboard_->setText(QString(CClipboardHandover::MaxTextLength + 1, QLatin1Char('a')));
  const CClipboardHandover::Result refused = CClipboardHandover::Take();
  EXPECT_EQ(refused.code, CClipboardHandover::NoText);
  EXPECT_TRUE(refused.paths.empty());
}

TEST_F(ClipboardHandoverTest, AClipboardThatCannotBeUsedAndOtherCodesGiveTheirMessages) {
  // A null clipboard pointer gives ClipboardUnusable.
  EXPECT_EQ(CClipboardHandover::Take(nullptr).code, CClipboardHandover::ClipboardUnusable);
  const struct {
    int code;
    const char* english;
  } cases[] = {
      {CClipboardHandover::NoText, "SORVANE System Error!! \n\nShell extension dll error."},
      {CClipboardHandover::ClipboardUnusable, "SORVANE System Error!! \n\nClip board API error."},
      {3, "SORVANE System Error!! \n\nUnexpected circumstances error."},
      {-1, "SORVANE System Error!! \n\nUnexpected circumstances error."},
  };
  // English is chosen for the comparison. Codes 3 and -1 match no named code and share the generic
  // message. The language is then set back to Japanese.
  TheCatalogue().SetLanguage(Language::English);
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CClipboardHandover::Message(c.code)), QString::fromUtf8(c.english)) << c.code;
  }
  TheCatalogue().SetLanguage(Language::Japanese);
}

}  // namespace
}  // namespace sorvane::gui
