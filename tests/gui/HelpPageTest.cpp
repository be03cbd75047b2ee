/*
 * Checks how CHelpPage finds the help page for a language in an ordered list of folders. Each
 * language is looked up on its own: the first folder that holds a regular file of that language's
 * name wins, and later folders are only reached when earlier ones lack it. CurrentPageUrl reads
 * the catalogue's language when it is called, so one CHelpPage follows a language switch. A
 * missing page gives an empty path and URL. The default folders, seen from the build tree, must
 * reach both shipped pages, and each page must explain every switch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <fstream>

#include "gui/platform/HelpPage.h"
#include "tests/support/TempDir.h"

namespace sorvane::gui {
namespace {

namespace fs = std::filesystem;

// Converts through path::string(), so the expected values take the same form as the paths
// CHelpPage is given.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The parent folders are made first because the ofstream alone would not create them; only the
// page's existence matters, so its content is minimal.
void WritePage(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "<html></html>\n";
}

TEST(HelpPage, TheFirstFolderHoldingThePageOfTheLanguageWins) {
  test::TempDir dir;
  const fs::path installed = dir / "share/sorvane/help";
  const fs::path source = dir / "source/help";
  WritePage(installed / "sorvane-help.ja.html");
  WritePage(source / "sorvane-help.ja.html");
  WritePage(source / "sorvane-help.en.html");
  // The order matters here. "missing" does not exist and is skipped. Japanese lies in both of the
  // other folders, so the earlier "installed" one wins. English lies only in "source", so the
  // lookup falls through to it.
  const CHelpPage help({Q(dir / "missing"), Q(installed), Q(source)});

  EXPECT_EQ(help.PagePath(Language::Japanese), Q(installed / "sorvane-help.ja.html"));
  EXPECT_EQ(help.PagePath(Language::English), Q(source / "sorvane-help.en.html"));

  // The catalogue's language is global, so the test sets it before each URL check instead of
  // relying on what an earlier test left.
  TheCatalogue().SetLanguage(Language::English);
  EXPECT_EQ(help.CurrentPageUrl(), QUrl::fromLocalFile(Q(source / "sorvane-help.en.html")));
  TheCatalogue().SetLanguage(Language::Japanese);
  EXPECT_EQ(help.CurrentPageUrl(), QUrl::fromLocalFile(Q(installed / "sorvane-help.ja.html")));
}

TEST(HelpPage, AMissingPageGivesNothingSoThatTheOnlineHelpIsOffered) {
  test::TempDir dir;
  // A folder of the page's name is no page.
  fs::create_directories(dir / "sorvane-help.ja.html");
  const CHelpPage help({Q(dir.path())});
  EXPECT_TRUE(help.PagePath(Language::Japanese).isEmpty());
  EXPECT_TRUE(help.PagePath(Language::English).isEmpty());
  TheCatalogue().SetLanguage(Language::Japanese);
  EXPECT_TRUE(help.CurrentPageUrl().isEmpty());
  // An empty folder list finds nothing for any language.
  EXPECT_TRUE(CHelpPage(QStringList()).PagePath(Language::Japanese).isEmpty());
}

TEST(HelpPage, AProgramInTheBuildTreeFindsTheShippedPagesOfTheSourceTree) {
  const QStringList folders = CHelpPage::DefaultFolders();
  // cleanPath folds the "..": an application folder /b/bin gives /b/share/sorvane/help.
  ASSERT_EQ(folders.size(), 2);
  EXPECT_EQ(folders[0],
            QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/sorvane/help"));
  const CHelpPage help;
  for (Language language : {Language::Japanese, Language::English}) {
    const QString path = help.PagePath(language);
    ASSERT_FALSE(path.isEmpty());
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // Every command-line switch is explained, and the page links its other language.
    for (const char* word : {"-E", "-D", "-T", "-H", "-R", "-K", "/Install", "/Uninstall",
                             "SECURITY.md", "installed-files"}) {
      EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " in " << path.toStdString();
    }
    // The page must name the other language's file, which is how it links to it.
    EXPECT_TRUE(text.contains(CHelpPage::FileName(
        language == Language::Japanese ? Language::English : Language::Japanese)));
  }
}

}  // namespace
}  // namespace sorvane::gui
