/*
 * Runs the desktop integration installer against a fake home under a temporary folder. Install
 * writes desktop entries, service menus, file-manager scripts, a MIME package and association
 * lines, and Uninstall must leave the home exactly as Snapshot recorded it beforehand. The fixture
 * gives the integration its own data, configuration and tool folders. It replaces the two database
 * refresh tools with shell scripts that append their name and arguments to a log, so tests can
 * check which refreshes ran and in what order. The generators for entry text, Exec quoting and XDG
 * folder lookup are checked on their own, and a few tests run only when the real system tools are
 * installed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "gui/platform/FileManagerIntegration.h"
#include "gui/platform/IntegrationFiles.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first, so a test can write a deep path in one call. The mode is
// applied after writing, so the given bits replace whatever the umask produced; this matters
// because Snapshot compares permission bits.
void WriteText(const fs::path& file, const std::string& text, fs::perms mode = fs::perms(0644)) {
  fs::create_directories(file.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, before the
  // permissions are set.
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, mode);
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file gives an empty string rather than an error, so ToolLog reads as empty when no
  // tool ran.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below root: its kind, permission bits and contents.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  // The iterator does not follow directory symlinks by default, and symlink_status describes a
  // link itself rather than its target.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto status = entry.symlink_status();
    // Kind and mode are stored as plain numbers; they are only compared between two snapshots, so
    // their exact values never matter.
    std::string description = std::to_string(static_cast<int>(status.type())) + " " +
                              std::to_string(static_cast<unsigned>(status.permissions()));
    // Only regular files add their contents. Directories compare by kind and mode alone, so an
    // empty folder left behind still shows up as an extra key.
    if (status.type() == fs::file_type::regular) description += " " + ReadText(entry.path());
    // Keys are paths relative to root, so two snapshots of the same home compare equal as maps
    // whatever order the iterator used.
    entries[entry.path().lexically_relative(root).string()] = description;
  }
  return entries;
}

// A user's home in a temporary folder, with refresh tools that write down how they were run.
class FileManagerIntegrationTest : public ::testing::Test {
 protected:
  // Each test starts in Japanese, which the script captions and the foreign-file message are
  // checked against.
  void SetUp() override {
    TheCatalogue().SetLanguage(Language::Japanese);
    fs::create_directories(home_);
    // Each fake tool appends one line of its base name and arguments to log_, so the log also
    // records the order of the calls.
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
      WriteText(tools_ / tool,
                "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + log_.string() + "'\n",
                fs::perms(0755));
    }
  }

  // The third folder is where refresh tools are looked up. With withTools false it names a path
  // under tmp_ that is never created, so no tool is found and log_ is never written.
  IntegrationFolders Folders(bool withTools = true) const {
    return {data_, config_, withTools ? tools_.string() : (tmp_ / "empty").string()};
  }

  std::string ToolLog() const { return ReadText(log_); }

  // Members initialise in declaration order, so the temporary folder exists before the paths below
  // are built from it.
  test::TempDir tmp_;
  fs::path home_ = tmp_ / "home";
  fs::path data_ = home_ / ".local/share";
  fs::path config_ = home_ / ".config";
  // tools_ and log_ sit beside home_ rather than inside it, so they never appear in a Snapshot of
  // the home.
  fs::path tools_ = tmp_ / "tools";
  fs::path log_ = tmp_ / "tools.log";
  fs::path program_ = "/usr/bin/sorvane";
};

// The home starts with user content: foreign associations and the user's own script in the same
// scripts folder the integration writes to. Uninstall must therefore remove only its own files and
// lines.
TEST_F(FileManagerIntegrationTest, InstallWritesEveryFileAndUninstallRestoresTheHomeByteForByte) {
  WriteText(config_ / "mimeapps.list",
            "[Added Associations]\ntext/plain=gedit.desktop\n\n[Default Applications]\n"
            "text/plain=org.gnome.gedit.desktop\n");
  WriteText(data_ / "nautilus/scripts/My own script", "#!/bin/sh\necho mine\n", fs::perms(0700));
  const auto before = Snapshot(home_);

  CFileManagerIntegration integration(Folders(), program_);
  const IntegrationReport installed = integration.Install();
  EXPECT_TRUE(installed.Succeeded());
  EXPECT_TRUE(installed.keptForeign.empty());
  EXPECT_TRUE(integration.IsInstalled());

  // Comparing whole vectors also checks the order Install reports: application entry, two service
  // menus, six scripts, MIME package, then the associations file.
  std::vector<fs::path> expected = {data_ / "applications/sorvane.desktop",
                                    data_ / "kio/servicemenus/sorvane.desktop",
                                    data_ / "kio/servicemenus/sorvane-files.desktop"};
  for (const char* caption :
       {"SORVANEを起動する", "SORVANEで暗号化する", "SORVANEで復号化する", "SORVANEで転送する",
        "SORVANEで履歴表示する", "SORVANEでファイルを抹消する"}) {
    expected.push_back(data_ / "nautilus/scripts" / caption);
  }
  expected.push_back(data_ / "mime/packages/sorvane.xml");
  expected.push_back(config_ / "mimeapps.list");
  EXPECT_EQ(installed.changed, expected);
  for (const fs::path& file : expected) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  const auto scriptMode = fs::status(data_ / "nautilus/scripts/SORVANEで暗号化する").permissions();
  EXPECT_NE(scriptMode & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(
      fs::status(data_ / "kio/servicemenus/sorvane.desktop").permissions() & fs::perms::owner_exec,
      fs::perms::none);
  // The three association lines are appended at the end of the file, which here is the Default
  // Applications group; the existing lines stay as they were.
  EXPECT_EQ(ReadText(config_ / "mimeapps.list"),
            "[Added Associations]\ntext/plain=gedit.desktop\n\n[Default Applications]\n"
            "text/plain=org.gnome.gedit.desktop\n"
            "application/x-sorvane-container=sorvane.desktop\n"
            "application/x-sorvane-public-key=sorvane.desktop\n"
            "application/x-sorvane-private-key=sorvane.desktop\n");
  // Neither Nemo nor Caja is there: no scripts of theirs.
  EXPECT_FALSE(fs::exists(data_ / "nemo"));
  EXPECT_FALSE(fs::exists(config_ / "caja"));
  // The MIME database is refreshed before the desktop database, and each tool is given the folder
  // it indexes.
  EXPECT_EQ(ToolLog(), "update-mime-database " + (data_ / "mime").string() +
                           "\nupdate-desktop-database " + (data_ / "applications").string() + "\n");

  const IntegrationReport removed = integration.Uninstall();
  EXPECT_TRUE(removed.Succeeded());
  EXPECT_FALSE(integration.IsInstalled());
  // Equality with the earlier snapshot also requires every folder the integration created to be
  // gone, not only its files.
  EXPECT_EQ(Snapshot(home_), before);
}

// The second object uses another program path. It must treat the first object's files as its own
// and overwrite them rather than keep them as foreign. Its Uninstall also undoes the first
// install, so the record of installed files lives on disk, not in the object.
TEST_F(FileManagerIntegrationTest, InstallingAgainReplacesItsOwnFilesAndStillUndoesExactly) {
  const auto before = Snapshot(home_);
  CFileManagerIntegration integration(Folders(false), program_);
  integration.Install();
  CFileManagerIntegration moved(Folders(false), "/opt/sorvane/bin/sorvane");
  const IntegrationReport again = moved.Install();
  EXPECT_TRUE(again.Succeeded());
  EXPECT_TRUE(again.keptForeign.empty());
  EXPECT_NE(
      ReadText(data_ / "applications/sorvane.desktop").find("Exec=/opt/sorvane/bin/sorvane -E %F"),
      std::string::npos);
  moved.Uninstall();
  EXPECT_EQ(Snapshot(home_), before);
}

TEST_F(FileManagerIntegrationTest, NemoAndCajaGetScriptsOnlyWhereTheirFoldersExist) {
  const struct {
    bool nemo;
    bool caja;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    // Each case rebuilds the home from empty so scripts from the previous combination cannot leak
    // in.
    fs::remove_all(home_);
    fs::create_directories(home_);
    if (c.nemo) fs::create_directories(data_ / "nemo");
    if (c.caja) fs::create_directories(config_ / "caja");
    // The snapshot is taken after creating the folders, so Uninstall must keep the existing nemo
    // and caja folders while removing the scripts it put in them.
    const auto before = Snapshot(home_);
    CFileManagerIntegration integration(Folders(false), program_);
    EXPECT_TRUE(integration.Install().Succeeded());
    const std::string caption = "SORVANEでファイルを抹消する";
    EXPECT_EQ(fs::exists(data_ / "nemo/scripts" / caption), c.nemo) << c.nemo << c.caja;
    EXPECT_EQ(fs::exists(config_ / "caja/scripts" / caption), c.caja) << c.nemo << c.caja;
    // The caja script must read the selection from caja's own environment variable.
    if (c.caja) {
      EXPECT_NE(
          ReadText(config_ / "caja/scripts" / caption).find("CAJA_SCRIPT_SELECTED_FILE_PATHS"),
          std::string::npos);
    }
    integration.Uninstall();
    EXPECT_EQ(Snapshot(home_), before) << c.nemo << c.caja;
  }
}

TEST_F(FileManagerIntegrationTest, AFileOfTheSameNameThatIsNotOursIsKeptAndReported) {
  const fs::path foreign = data_ / "applications/sorvane.desktop";
  WriteText(foreign, "[Desktop Entry]\nName=Someone else's\n");
  CFileManagerIntegration integration(Folders(false), program_);
  const IntegrationReport installed = integration.Install();
  EXPECT_EQ(installed.keptForeign, std::vector<fs::path>{foreign});
  EXPECT_EQ(ReadText(foreign), "[Desktop Entry]\nName=Someone else's\n");
  // One kept file gives exactly one message.
  ASSERT_EQ(installed.Messages().size(), 1u);
  EXPECT_EQ(
      installed.Messages()[0],
      "次のファイルはSORVANEが作成したものではないため、変更しませんでした。\n" + foreign.string());
  // The same report now yields English text, so messages are looked up in the current language
  // when called, not fixed when Install ran.
  TheCatalogue().SetLanguage(Language::English);
  EXPECT_EQ(
      installed.Messages()[0],
      "The following file was not made by SORVANE and was left unchanged.\n" + foreign.string());

  integration.Uninstall();
  EXPECT_EQ(ReadText(foreign), "[Desktop Entry]\nName=Someone else's\n");
  // The service menus the integration did write are removed together with the kio folder it
  // created, while the foreign entry survives.
  EXPECT_FALSE(fs::exists(data_ / "kio"));
}

TEST_F(FileManagerIntegrationTest, UninstallTouchesOnlyRecordedFilesInsideTheUsersFolders) {
  const fs::path outside = tmp_ / "outside.txt";
  const fs::path inside = data_ / "applications/sorvane.desktop";
  WriteText(outside, "keep");
  WriteText(inside, "not recorded");
  CFileManagerIntegration integration(Folders(false), program_);
  // Without a record nothing is removed.
  EXPECT_TRUE(integration.Uninstall().changed.empty());
  EXPECT_TRUE(fs::exists(inside));
  // A record naming files outside the data and configuration folders is not followed there.
  WriteText(integration.ManifestPath(), "file " + outside.string() + "\nfile " +
                                            (data_ / "../../../outside.txt").string() + "\n");
  // Neither entry is followed: nothing is reported as changed and the outside file keeps its
  // content.
  EXPECT_TRUE(integration.Uninstall().changed.empty());
  EXPECT_EQ(ReadText(outside), "keep");
}

// Another MIME package keeps the mime folder alive after removal, and the applications folder
// already existed, so both tools must run again.
TEST_F(FileManagerIntegrationTest, DatabasesAreRefreshedAfterRemovalWhenTheirFoldersRemain) {
  fs::create_directories(data_ / "applications");
  WriteText(data_ / "mime/packages/other.xml", "<mime-info/>\n");
  CFileManagerIntegration integration(Folders(), program_);
  integration.Install();
  // The log is cleared after Install so that only the runs made by Uninstall are counted.
  fs::remove(log_);
  integration.Uninstall();
  EXPECT_EQ(ToolLog(), "update-mime-database " + (data_ / "mime").string() +
                           "\nupdate-desktop-database " + (data_ / "applications").string() + "\n");
  EXPECT_TRUE(fs::exists(data_ / "mime/packages/other.xml"));
  EXPECT_FALSE(fs::exists(data_ / "mime/packages/sorvane.xml"));
}

TEST_F(FileManagerIntegrationTest, MissingRefreshToolsAreNoFailure) {
  CFileManagerIntegration integration(Folders(false), program_);
  EXPECT_TRUE(integration.Install().Succeeded());
  EXPECT_TRUE(integration.Uninstall().Succeeded());
  // Without the tool folder, both operations succeed and no tool runs, so the log is never
  // created.
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(FileManagerIntegrationTest, TheRealMimeDatabaseToolAcceptsThePackage) {
  const fs::path tool = "/usr/bin/update-mime-database";
  if (!fs::exists(tool)) GTEST_SKIP() << "update-mime-database is not installed";
  // /usr/bin is passed as the tool folder so the real tool runs instead of the fake one.
  CFileManagerIntegration integration({data_, config_, tool.parent_path().string()}, program_);
  ASSERT_TRUE(integration.Install().Succeeded());
  // globs2 and the per-type XML files are written by update-mime-database from the installed
  // package.
  const std::string globs = ReadText(data_ / "mime/globs2");
  for (const char* line :
       {"application/x-sorvane-container:*.zqf", "application/x-sorvane-public-key:*.vpub",
        "application/x-sorvane-private-key:*.vpri"}) {
    EXPECT_NE(globs.find(line), std::string::npos) << line;
  }
  EXPECT_NE(ReadText(data_ / "mime/application/x-sorvane-container.xml")
                .find("<comment xml:lang=\"ja\">SORVANE暗号化ファイル</comment>"),
            std::string::npos);
  integration.Uninstall();
  // The mime folder did not exist before, so Uninstall must also remove the database files the
  // tool generated there.
  EXPECT_FALSE(fs::exists(data_ / "mime"));
}

TEST_F(FileManagerIntegrationTest, WithTheRealRefreshToolsNothingIsLeftAfterRemoval) {
  for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
    if (!fs::exists(fs::path("/usr/bin") / tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // The file has no final newline, so restoring it byte for byte means the appended association
  // lines cannot leave one behind.
  WriteText(config_ / "mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop");
  const auto before = Snapshot(home_);
  CFileManagerIntegration integration({data_, config_, "/usr/bin"}, program_);
  ASSERT_TRUE(integration.Install().Succeeded());
  // These caches are created by the real tools and must also be gone for the final snapshot to
  // match.
  EXPECT_TRUE(fs::exists(data_ / "mime/mime.cache"));
  EXPECT_TRUE(fs::exists(data_ / "applications/mimeinfo.cache"));
  ASSERT_TRUE(integration.Uninstall().Succeeded());
  EXPECT_EQ(Snapshot(home_), before);
}

TEST_F(FileManagerIntegrationTest, TheDesktopEntryPassesTheDesktopFileValidator) {
  const fs::path validator = "/usr/bin/desktop-file-validate";
  if (!fs::exists(validator)) GTEST_SKIP() << "desktop-file-validate is not installed";
  // A program path with a space and a percent sign exercises Exec quoting in the file the
  // validator checks.
  CFileManagerIntegration integration(Folders(false), "/opt/my apps/100% sorvane");
  ASSERT_TRUE(integration.Install().Succeeded());
  QProcess validate;
  validate.start(QString::fromStdString(validator.string()),
                 {QString::fromStdString((data_ / "applications/sorvane.desktop").string())});
  ASSERT_TRUE(validate.waitForFinished(30000));
  const std::string output = validate.readAllStandardOutput().toStdString();
  EXPECT_EQ(validate.exitCode(), 0) << output;
  // No error and no warning. Its one hint suggests adding Settings or System beside Security,
  // which would put the program into the settings or system menus as well.
  std::istringstream lines(output);
  // Every printed line must be a hint; any error or warning line fails here.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.find(": hint: "), std::string::npos) << line;
  }
}

// A plain path stays unquoted, and % doubles even without quotes. A space forces double quotes.
// Inside quotes, $, backslash and " each get a backslash, and that backslash is escaped once more
// for the key file's string rules. So /opt/a$b/sorvane becomes "/opt/a\\$b/sorvane" in the file.
TEST(IntegrationFiles, TheProgramPathIsQuotedAsTheDesktopEntryRulesAsk) {
  const struct {
    const char* program;
    const char* argument;
  } cases[] = {
      {"/usr/bin/sorvane", "/usr/bin/sorvane"},
      {"/opt/my apps/sorvane", "\"/opt/my apps/sorvane\""},
      {"/opt/100%/sorvane", "/opt/100%%/sorvane"},
      {"/opt/a$b/sorvane", "\"/opt/a\\\\$b/sorvane\""},
      {"/opt/a\\b/sorvane", "\"/opt/a\\\\\\\\b/sorvane\""},
      {"/opt/\"q\"/sorvane", "\"/opt/\\\\\"q\\\\\"/sorvane\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopExecArgument(c.program), c.argument) << c.program;
  }
}

// Each fragment must appear verbatim, so the order of keys inside a fragment is checked too.
TEST(IntegrationFiles, EntriesCarryBothLanguagesAndTheSwitchOfEachCommand) {
  const std::string entry = ApplicationDesktopEntry("/usr/bin/sorvane");
  for (const char* part :
       {"[Desktop Entry]\nType=Application\nVersion=1.0\nName=SORVANE\nName[ja]=SORVANE\n"
        "GenericName=File encryption\nGenericName[ja]=ファイル暗号化\n",
        "Keywords=encryption;decryption;public key;private key;wipe;\n"
        "Keywords[ja]=暗号化;復号化;公開鍵;秘密鍵;抹消;\n",
        "Exec=/usr/bin/sorvane %F\nIcon=sorvane\nTerminal=false\nCategories=Utility;Security;\n",
        "MimeType=application/x-sorvane-container;application/x-sorvane-public-key;"
        "application/x-sorvane-private-key;\n",
        "Actions=launch;encrypt;decrypt;transfer;history;wipe;\n",
        "[Desktop Action launch]\nName=Start SORVANE\nName[ja]=SORVANEを起動する\n"
        "Exec=/usr/bin/sorvane %F\nIcon=sorvane\n",
        "[Desktop Action encrypt]\nName=Encrypt with SORVANE\nName[ja]=SORVANEで暗号化する\n"
        "Exec=/usr/bin/sorvane -E %F\nIcon=sorvane\n",
        "[Desktop Action decrypt]\nName=Decrypt with SORVANE\nName[ja]=SORVANEで復号化する\n"
        "Exec=/usr/bin/sorvane -D %F\nIcon=sorvane\n",
        "[Desktop Action transfer]\nName=Transfer with SORVANE\nName[ja]=SORVANEで転送する\n"
        "Exec=/usr/bin/sorvane -T %F\nIcon=sorvane\n",
        "[Desktop Action history]\nName=Show the history with SORVANE\n"
        "Name[ja]=SORVANEで履歴表示する\nExec=/usr/bin/sorvane -H %F\nIcon=sorvane\n",
        "[Desktop Action wipe]\nName=Wipe files with SORVANE\n"
        "Name[ja]=SORVANEでファイルを抹消する\nExec=/usr/bin/sorvane -K %F\nIcon=sorvane\n"}) {
    EXPECT_NE(entry.find(part), std::string::npos) << part;
  }
  // The system-wide entry names the program alone, for the desktop to find on the PATH.
  const std::string systemWide = ApplicationDesktopEntry("sorvane");
  EXPECT_NE(systemWide.find("\nExec=sorvane %F\n"), std::string::npos);
  EXPECT_NE(systemWide.find("\nExec=sorvane -E %F\n"), std::string::npos);
  EXPECT_EQ(systemWide.find("/usr/bin"), std::string::npos);
  // Folders are offered launch, encrypt, decrypt and wipe; transfer and history need files.
  const std::string folders = DolphinServiceMenu("/usr/bin/sorvane", true);
  const std::string files = DolphinServiceMenu("/usr/bin/sorvane", false);
  EXPECT_NE(folders.find("MimeType=all/all;\n"), std::string::npos);
  EXPECT_NE(folders.find("X-KDE-Priority=TopLevel\nActions=launch;encrypt;decrypt;wipe;\n"),
            std::string::npos);
  EXPECT_NE(files.find("MimeType=all/allfiles;\n"), std::string::npos);
  EXPECT_NE(files.find("Actions=transfer;history;\n"), std::string::npos);
  EXPECT_EQ(folders.find("-T %F"), std::string::npos);
}

// The arguments a fake program received, one per NUL-terminated record.
std::vector<std::string> ReadArguments(const fs::path& file) {
  // Records are split at NUL bytes. Text after the last NUL is dropped, and an empty or missing
  // file gives no arguments.
  const std::string text = ReadText(file);
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(text.substr(start, end - start));
  }
  return arguments;
}

TEST_F(FileManagerIntegrationTest, ScriptsHandTheSelectedPathsOverExactly) {
  // The program's own path has a space and a quote, as may happen in a portable copy.
  const fs::path program = tmp_ / "my bin" / "it's sorvane";
  const fs::path received = tmp_ / "received";
  // The fake program ends each argument with a NUL, so names containing newlines come through
  // intact.
  WriteText(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECEIVED\"\n",
            fs::perms(0755));
  CFileManagerIntegration integration(Folders(false), program);
  ASSERT_TRUE(integration.Install().Succeeded());

  const fs::path folder = tmp_ / "docs";
  // The names are chosen to break naive shell handling: a space, a newline, a leading dash, a glob
  // character and a single quote.
  const std::vector<std::string> names = {"a b.txt", "line\nbreak.txt", "-n", "*", "it's"};
  for (const std::string& name : names) WriteText(folder / name, "x");
  std::string listed;
  // This mimics the file managers' selection variable: full paths, each followed by a newline.
  for (const std::string& name : names) listed += (folder / name).string() + "\n";

  const struct {
    const char* name;
    const char* caption;
    std::vector<std::string> arguments;  // given to the script, relative to its folder
    std::optional<std::string> selection;
    std::vector<std::string> expected;
  } cases[] = {
      {"names as arguments",
       "SORVANEで暗号化する",
       names,
       listed,
       {"-E", (folder / "a b.txt").string(), (folder / "line\nbreak.txt").string(),
        (folder / "-n").string(), (folder / "*").string(), (folder / "it's").string()}},
      {"full paths as arguments",
       "SORVANEで復号化する",
       {(folder / "a b.txt").string()},
       std::nullopt,
       {"-D", (folder / "a b.txt").string()}},
      {"only the list (arguments that are addresses)",
       "SORVANEでファイルを抹消する",
       {"sftp://host/a b.txt"},
       (folder / "a b.txt").string() + "\n" + (folder / "*").string() + "\n",
       {"-K", (folder / "a b.txt").string(), (folder / "*").string()}},
      {"launch without a switch",
       "SORVANEを起動する",
       {"a b.txt"},
       std::nullopt,
       {(folder / "a b.txt").string()}},
      {"nothing selected", "SORVANEで転送する", {}, std::nullopt, {"-T"}},
  };
  for (const auto& c : cases) {
    fs::remove(received);
    // A fresh environment ensures no selection variable from the test runner leaks in; PATH gives
    // the script the standard tools.
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("RECEIVED", QString::fromStdString(received.string()));
    if (c.selection) {
      environment.insert("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS",
                         QString::fromStdString(*c.selection));
    }
    QProcess script;
    script.setProcessEnvironment(environment);
    // Relative names given as arguments resolve against this folder, which yields the full paths
    // expected.
    script.setWorkingDirectory(QString::fromStdString(folder.string()));
    QStringList arguments{
        QString::fromStdString((data_ / "nautilus/scripts" / c.caption).string())};
    for (const std::string& argument : c.arguments) arguments << QString::fromStdString(argument);
    // The script is run through /bin/sh, so its executable bit and first line play no part here.
    script.start("/bin/sh", arguments);
    ASSERT_TRUE(script.waitForFinished(30000)) << c.name;
    EXPECT_EQ(script.exitCode(), 0) << c.name << script.readAllStandardError().toStdString();
    EXPECT_EQ(ReadArguments(received), c.expected) << c.name;
  }
}

// Absolute values are used as given. Unset, empty or relative values fall back to HOME's
// .local/share and .config; the third case shows both fallbacks.
TEST(IntegrationFolders, ComeFromTheXdgVariablesOrTheHomeFolder) {
  const struct {
    const char* dataHome;
    const char* configHome;
    const char* expectedData;
    const char* expectedConfig;
  } cases[] = {
      {"/x/data", "/x/config", "/x/data", "/x/config"},
      {nullptr, nullptr, "/home/u/.local/share", "/home/u/.config"},
      {"relative/data", "", "/home/u/.local/share", "/home/u/.config"},
  };
  // The variables as they were, put back afterwards.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const char* value = std::getenv(variable);
    saved.emplace_back(variable,
                       value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const auto& c : cases) {
    setenv("HOME", "/home/u", 1);
    for (auto [variable, value] :
         {std::pair{"XDG_DATA_HOME", c.dataHome}, std::pair{"XDG_CONFIG_HOME", c.configHome}}) {
      if (value != nullptr) {
        setenv(variable, value, 1);
      } else {
        unsetenv(variable);
      }
    }
    const IntegrationFolders folders = IntegrationFolders::FromEnvironment();
    EXPECT_EQ(folders.dataHome, fs::path(c.expectedData));
    EXPECT_EQ(folders.configHome, fs::path(c.expectedConfig));
  }
  // The checks above are EXPECT_, so a failing case does not return early and the variables are
  // always put back here.
  for (const auto& [variable, value] : saved) {
    if (value) {
      setenv(variable, value->c_str(), 1);
    } else {
      unsetenv(variable);
    }
  }
}

}  // namespace
}  // namespace sorvane::gui
