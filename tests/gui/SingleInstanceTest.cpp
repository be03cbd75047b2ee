/*
 * Checks how CSingleInstance decides whether a start is the first one for a pair of runtime folder
 * and application folder, using a lock file, a local socket and a named shared-memory section. A
 * fixture gives each test its own temporary folder and funnels every Activated signal into one
 * Received value, so a test can see what a later instance's HandOver delivered. The tests cover
 * lock ownership, byte-exact hand-over, reuse and removal of a killed first's leftovers, dropping
 * of malformed socket messages, reasons for an unusable runtime folder, and a lock held by a
 * process that is then killed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "gui/app/SingleInstance.h"
#include "gui/common/UiText.h"
#include "tests/support/TempDir.h"

namespace sorvane::gui {
namespace {

using Status = CSingleInstance::Status;
using std::chrono::seconds;

// What the first instance received from a later one.
struct Received {
  // Counts every Activated emission; the other fields hold only the latest one, so a test can
  // check the count to be sure nothing extra arrived.
  int count = 0;
  std::string switchText;
  std::vector<std::filesystem::path> paths;
  std::filesystem::path workingFolder;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Not created by the fixture: Start makes it, which lets the first test check the mode it is
  // given.
  std::filesystem::path Runtime() const { return dir_ / "run"; }
  std::filesystem::path App() const { return dir_ / "app"; }

  // Records every Activated of the instance.
  void Record(CSingleInstance& instance) {
    // Counts are checked straight after HandOver returns, so the tests rely on HandOver returning
    // only once the first has emitted Activated.
    QObject::connect(
        &instance, &CSingleInstance::Activated,
        [this](const std::string& switchText, const std::vector<std::filesystem::path>& paths,
               const std::filesystem::path& workingFolder) {
          ++received_.count;
          received_.switchText = switchText;
          received_.paths = paths;
          received_.workingFolder = workingFolder;
        });
  }

  test::TempDir dir_;
  Received received_;
};

// The size and bytes of a shared-memory section, read through its name as another process
// would; size -1 when there is no such section.
struct Section {
  off_t size = -1;
  std::vector<unsigned char> bytes;
};

// Opens without O_CREAT, so a missing section gives size -1 rather than making a new one.
Section ReadSection(const std::string& name) {
  Section section;
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return section;
  struct stat info {};
  // A failed fstat or an empty section both give size 0 with no bytes; a failed mmap keeps the
  // size but leaves bytes empty.
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    section.size = info.st_size;
    void* memory = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (memory != MAP_FAILED) {
      const auto* bytes = static_cast<const unsigned char*>(memory);
      section.bytes.assign(bytes, bytes + info.st_size);
      munmap(memory, static_cast<size_t>(info.st_size));
    }
  } else {
    section.size = 0;
  }
  close(fd);
  return section;
}

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockAndALaterOneEvenInTheSameProcessIsSecond) {
  CSingleInstance first(Runtime(), App());
  ASSERT_EQ(first.Start(), Status::First) << first.FailureText().toStdString();
  EXPECT_TRUE(first.FailureText().isEmpty());
  // The runtime folder is made private to the user.
  struct stat info {};
  ASSERT_EQ(lstat(Runtime().c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits and drops the file-type bits that st_mode
  // also carries.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  {
    CSingleInstance second(Runtime(), App());
    // The first holds the lock in this same process, so lock ownership here is not decided per
    // process.
    EXPECT_EQ(second.Start(), Status::Second);
    EXPECT_TRUE(second.FailureText().isEmpty());
    // Another application folder is another program copy, which runs beside it.
    CSingleInstance other(Runtime(), dir_ / "other-app");
    EXPECT_EQ(other.Start(), Status::First);
  }
  // The second's end gives nothing of the first's away.
  CSingleInstance third(Runtime(), App());
  EXPECT_EQ(third.Start(), Status::Second);
  // Destroying second and other must not unlink or shrink the first's section, so it still has its
  // full size.
  const Section section = ReadSection(first.SharedMemoryName());
  EXPECT_EQ(section.size, static_cast<off_t>(CSingleInstance::SharedMemorySize));
}

TEST_F(SingleInstanceTest, ASecondHandsItsSwitchPathsAndFolderOverToTheFirst) {
  CSingleInstance first(Runtime(), App());
  ASSERT_EQ(first.Start(), Status::First);
  Record(first);
  CSingleInstance second(Runtime(), App());
  ASSERT_EQ(second.Start(), Status::Second);

  // Comma, newline, non-ASCII, bytes that are not valid UTF-8 and a leading blank must all survive
  // the hand-over unchanged.
  const std::vector<std::filesystem::path> paths = {
      "/home/u/a,b.txt", "relative/x\ny.zqf", "/日本語/ファイル.zqf",
      std::string("/tmp/\xff\xfe bytes"), " leading blank"};
  ASSERT_TRUE(second.HandOver("-R", paths, "/home/u/work", seconds(30)));
  EXPECT_EQ(received_.count, 1);
  EXPECT_EQ(received_.switchText, "-R");
  EXPECT_EQ(received_.paths, paths);
  EXPECT_EQ(received_.workingFolder, std::filesystem::path("/home/u/work"));

  // A plain start carries nothing; every start is one message of its own.
  ASSERT_TRUE(second.HandOver("", {}, "/", seconds(30)));
  EXPECT_EQ(received_.count, 2);
  EXPECT_EQ(received_.switchText, "");
  EXPECT_TRUE(received_.paths.empty());

  // Only a second hands over.
  EXPECT_FALSE(first.HandOver("", {}, "/", seconds(30)));
  EXPECT_EQ(received_.count, 2);
}

TEST_F(SingleInstanceTest, ASocketAndASectionLeftByAKilledFirstAreReusedAndRemovedAtTheEnd) {
  // Held in an optional so the instance can be destroyed mid-test, after its socket, section and
  // lock names have been saved.
  std::optional<CSingleInstance> instance(std::in_place, Runtime(), App());
  CSingleInstance& first = *instance;
  ASSERT_TRUE(std::filesystem::create_directory(Runtime()));
  // The folder is made owner-only beforehand; the runtime-folder test shows that a group-writable
  // folder is refused.
  std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);

  // A socket file nobody listens on any more.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(stale, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zero-initialised address and the size minus one keep sun_path terminated even if the path
  // were cut short.
  std::strncpy(address.sun_path, first.SocketPath().c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Closing without unlinking leaves a socket file that nothing listens on, as a killed first
  // would.
  close(stale);
  ASSERT_TRUE(std::filesystem::exists(first.SocketPath()));

  // A section of another size, full of old bytes.
  const int fd = shm_open(first.SharedMemoryName().c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // 4096 differs from SharedMemorySize, and filling with 0xAA lets the check below see that Start
  // both resized and zeroed the section.
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  void* memory = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(memory, MAP_FAILED);
  std::memset(memory, 0xAA, 4096);
  munmap(memory, 4096);
  close(fd);

  ASSERT_EQ(first.Start(), Status::First);
  const Section section = ReadSection(first.SharedMemoryName());
  EXPECT_EQ(section.size, static_cast<off_t>(CSingleInstance::SharedMemorySize));
  EXPECT_EQ(section.bytes, std::vector<unsigned char>(CSingleInstance::SharedMemorySize, 0));

  Record(first);
  {
    CSingleInstance second(Runtime(), App());
    ASSERT_EQ(second.Start(), Status::Second);
    EXPECT_TRUE(second.HandOver("-E", {"/a"}, "/", seconds(30)));
    EXPECT_EQ(received_.count, 1);
  }

  const std::filesystem::path socketFile = first.SocketPath();
  const std::string sectionName = first.SharedMemoryName();
  const std::filesystem::path lockFile = first.LockFilePath();
  // Destroying the first must remove the socket file and the section but keep the lock file.
  instance.reset();
  // The lock file stays (removing it could let two instances lock different files).
  EXPECT_FALSE(std::filesystem::exists(socketFile));
  EXPECT_EQ(ReadSection(sectionName).size, -1);
  EXPECT_TRUE(std::filesystem::exists(lockFile));
  CSingleInstance next(Runtime(), App());
  EXPECT_EQ(next.Start(), Status::First);
}

// Header value a framed message starts with; the wrong-magic case sends another value to check it
// is checked.
constexpr quint32 kMagic = 0x53524831;

QByteArray Frame(quint32 magic, quint32 length, const QByteArray& payload) {
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  // QDataStream writes both quint32 values big-endian, giving an 8-byte header ahead of the
  // payload.
  out << magic << length;
  return message + payload;
}

// A framed message in the hand-over's layout: switch text, path count, paths, working folder,
// then any extra bytes.
QByteArray Message(const QByteArray& switchText, quint32 count, const QList<QByteArray>& paths,
                   const QByteArray& workingFolder, const QByteArray& extra = QByteArray()) {
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  // The version is fixed so the QByteArray encoding, a 32-bit length followed by the bytes, does
  // not follow the library's default.
  out.setVersion(QDataStream::Qt_6_0);
  out << switchText << count;
  for (const QByteArray& path : paths) out << path;
  out << workingFolder;
  payload += extra;
  // The length field is the payload size, so the bytes-after-the-fields case still has a matching
  // length while carrying trailing data.
  return Frame(kMagic, static_cast<quint32>(payload.size()), payload);
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDroppedAndTheFirstStillListens) {
  CSingleInstance first(Runtime(), App());
  ASSERT_EQ(first.Start(), Status::First);
  Record(first);
  // mid(8) strips the 8-byte header, leaving a well-formed payload to reuse under a wrong magic or
  // a false length.
  const QByteArray valid = Message("-E", 1, {"/a"}, "/w").mid(8);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"text instead of a message", QByteArray("hello\n")},
      {"wrong magic", Frame(0x12345678, static_cast<quint32>(valid.size()), valid)},
      {"oversized length", Frame(kMagic, 0xFFFFFFF0u, valid)},
      {"random payload", Frame(kMagic, 16, QByteArray("\x7f\xff\xff\xff garbage bytes", 16))},
      {"payload shorter than its fields", Frame(kMagic, 6, QByteArray("\x00\x00\x00\x02-E", 6))},
      {"forged path count", Message("-E", 0x7FFFFFFF, {"/a"}, "/w")},
      {"too few paths", Message("-E", 2, {"/a"}, "/w")},
      {"empty path", Message("-E", 1, {""}, "/w")},
      {"path with a zero byte", Message("-E", 1, {QByteArray("/a\0b", 4)}, "/w")},
      {"relative working folder", Message("-E", 1, {"/a"}, "w")},
      {"overlong switch", Message(QByteArray(100, '-'), 1, {"/a"}, "/w")},
      {"bytes after the fields", Message("-E", 1, {"/a"}, "/w", "xx")},
  };
  for (const auto& c : cases) {
    const QByteArray& bytes = c.bytes;
    QLocalSocket client;
    QSignalSpy closed(&client, &QLocalSocket::disconnected);
    client.connectToServer(PathText(first.SocketPath()));
    ASSERT_TRUE(client.waitForConnected(30000)) << c.name;
    client.write(bytes);
    // The text case is shorter than a header and waits for more: the sender gives up.
    if (bytes.size() < 8) client.disconnectFromServer();
    // The first may already have closed the connection; QSignalSpy::wait only sees a new emission,
    // so it is only waited for if none was recorded.
    if (closed.isEmpty()) {
      EXPECT_TRUE(closed.wait(30000)) << c.name << ": still connected";
    }
    // Any bytes read back would mean the first acknowledged a malformed message.
    EXPECT_TRUE(client.readAll().isEmpty()) << c.name << ": acknowledged";
    EXPECT_EQ(received_.count, 0) << c.name;
  }

  // After every malformed message the first must still accept a valid hand-over on the same
  // socket.
  CSingleInstance second(Runtime(), App());
  ASSERT_EQ(second.Start(), Status::Second);
  EXPECT_TRUE(second.HandOver("-D", {"/b"}, "/", seconds(30)));
  EXPECT_EQ(received_.count, 1);
}

TEST_F(SingleInstanceTest, AnUnusableRuntimeFolderIsReportedWithItsReason) {
  // One byte written makes a regular file, so using it as a folder fails with ENOTDIR.
  test::WriteAll(dir_ / "file", {1});
  std::filesystem::create_directory(dir_ / "shared");
  // 0770 leaves the folder writable by its group, which the case below expects to be refused with
  // EACCES.
  std::filesystem::permissions(dir_ / "shared", std::filesystem::perms(0770));
  const struct {
    std::filesystem::path folder;
    int error;
  } cases[] = {
      {dir_ / "file", ENOTDIR},
      {dir_ / "missing" / "run", ENOENT},
      {dir_ / "shared", EACCES},  // others could plant a socket there
  };
  for (const auto& c : cases) {
    CSingleInstance instance(c.folder, App());
    EXPECT_EQ(instance.Start(), Status::LockFailed) << c.folder;
    // For example, the file case expects the folder path, then ": ", then the system's text for
    // ENOTDIR.
    const std::string reason = c.folder.native() + ": " + std::generic_category().message(c.error);
    // Switching languages between reads shows FailureText is built in the current language when
    // called, not when Start failed.
    TheCatalogue().SetLanguage(Language::Japanese);
    EXPECT_EQ(instance.FailureText(),
              QString::fromUtf8("起動状態を確認できません。\n") + FromUtf8(reason));
    TheCatalogue().SetLanguage(Language::English);
    EXPECT_EQ(
        instance.FailureText(),
        QStringLiteral("Cannot tell whether SORVANE is already running.\n") + FromUtf8(reason));
    TheCatalogue().SetLanguage(Language::Japanese);
  }
}

TEST_F(SingleInstanceTest, AFirstKilledWithItsLockHeldLetsTheNextStartBeFirst) {
  std::filesystem::path lockFile;
  {
    // Used only to learn the lock file's path; destroying it leaves the lock file in place, as the
    // earlier test shows.
    CSingleInstance probe(Runtime(), App());
    ASSERT_EQ(probe.Start(), Status::First);
    lockFile = probe.LockFilePath();
  }

  // Another process takes the lock on the same file and keeps it until it is killed.
  QProcess holder;
  holder.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"),
                QStringLiteral("exec 9>>\"$0\" && flock -n 9 && echo locked && exec sleep 600"),
                PathText(lockFile)});
  ASSERT_TRUE(holder.waitForStarted(30000));
  QByteArray output;
  // Reads until "locked\n" appears or a wait times out or the process ends; the assert below then
  // shows stderr if locking failed.
  while (!output.contains("locked\n") && holder.waitForReadyRead(30000)) {
    output += holder.readAllStandardOutput();
  }
  ASSERT_TRUE(output.contains("locked\n")) << holder.readAllStandardError().toStdString();

  CSingleInstance second(Runtime(), App());
  EXPECT_EQ(second.Start(), Status::Second);
  // The holder listens nowhere: the hand-over fails at once instead of waiting.
  EXPECT_FALSE(second.HandOver("", {}, "/", seconds(600)));

  // The kernel drops a flock lock when the last descriptor on it closes, which a killed process's
  // exit does, so the next start can take the lock.
  holder.kill();  // SIGKILL: no clean-up of any kind
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

  CSingleInstance next(Runtime(), App());
  EXPECT_EQ(next.Start(), Status::First);
}

}  // namespace
}  // namespace sorvane::gui
