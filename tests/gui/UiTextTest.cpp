/*
 * Checks the UI text helpers: Japanese menu texts as the catalogue gives them, catalogue file
 * filters rewritten into Qt filter strings, and paths that keep their exact bytes through the byte
 * form even when they are not valid UTF-8.
 */
#include <gtest/gtest.h>

#include "gui/common/UiText.h"

namespace sorvane::gui {
namespace {

TEST(UiText, MenuTextsLoseTheirAcceleratorAndFiltersBecomeQtFilters) {
  TheCatalogue().SetLanguage(Language::Japanese);
  EXPECT_EQ(MenuText(TextId::MenuEncryption), QStringLiteral("暗号化(&E)"));
  EXPECT_EQ(MenuText(TextId::MenuOption), QStringLiteral("オプション"));
  const struct {
    const char* catalogue;
    const char* qt;
  } filters[] = {
      {"全てのファイル(*.*)|*.*||", "全てのファイル(*.*) (*)"},
      {"Keys|*.vpub;*.vpri|All|*.*||", "Keys (*.vpub *.vpri);;All (*)"},
      {"", ""},
  };
  // Each case maps '|'-separated label and pattern pairs to Qt form, with ';' becoming a space and
  // '*.*' becoming '*'; an empty catalogue string gives an empty filter.
  for (const auto& f : filters) {
    EXPECT_EQ(FileDialogFilter(f.catalogue), QString::fromUtf8(f.qt)) << f.catalogue;
  }
}

TEST(UiText, PathsThatAreNotUtf8KeepTheirBytesInListDataAndShowReplacementCharacters) {
  const std::filesystem::path odd = std::string(
      "/tmp/\xe6\x97\xa5"
      "a\xff"
      " b.txt");
  // The 0xff byte is not valid UTF-8, so the byte round trip must give back the same path while
  // PathText shows U+FFFD in its place.
  EXPECT_EQ(PathFromBytes(PathBytes(odd)), odd);
  EXPECT_EQ(PathText(odd), QStringLiteral("/tmp/日a\uFFFD b.txt"));
  EXPECT_EQ(PathOf(QStringLiteral("/tmp/日.txt")), std::filesystem::path("/tmp/日.txt"));
}

}  // namespace
}  // namespace sorvane::gui
