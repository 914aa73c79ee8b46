#include "io/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "io/temporary_cleanup.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

// A fresh folder for one test, removed with what it holds afterwards.
class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() {
    std::string pattern = ::testing::TempDir() + "atomic-file-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
  }
  ~AtomicFileTest() override {
    for (const std::string& name : Names()) {
      const std::string path = folder_ + "/" + name;
      if (rmdir(path.c_str()) != 0) unlink(path.c_str());
    }
    rmdir(folder_.c_str());
  }

  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // The names in the folder, "." and ".." left out.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    DIR* listing = opendir(folder_.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(listing);
    return names;
  }

  static std::string Content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }

  static struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
  }

  std::string folder_;
};

TEST_F(AtomicFileTest, WritesANewFileAndLeavesNothingElse) {
  const std::string content = std::string("V,I\n0.5,-0.25\n") + '\0' + "\xE9";
  WriteFileAtomically(PathOf("curve.csv"), content);
  EXPECT_EQ(Content(PathOf("curve.csv")), content);
  EXPECT_EQ(Names(), std::set<std::string>{"curve.csv"});
}

TEST_F(AtomicFileTest, ReplacesAnExistingFileWhole) {
  std::ofstream(PathOf("curve.csv")) << "an older and much longer content than the new one\n";
  WriteFileAtomically(PathOf("curve.csv"), "new\n");
  EXPECT_EQ(Content(PathOf("curve.csv")), "new\n");
  WriteFileAtomically(PathOf("curve.csv"), "");
  EXPECT_EQ(Content(PathOf("curve.csv")), "");
  EXPECT_EQ(Names(), std::set<std::string>{"curve.csv"});
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(022);
  WriteFileAtomically(PathOf("chart.png"), "png");
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(PathOf("chart.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, AFolderThatIsAFileLeavesNothingAndNamesFileAndReason) {
  std::ofstream(PathOf("plain")) << "not a folder";
  const std::string target = PathOf("plain") + "/curve.csv";
  EXPECT_ERROR(WriteFileAtomically(target, "V,I\n"), EFileWriteError,
               "'" + target + "' に書き込めません: Not a directory");
  EXPECT_EQ(Names(), std::set<std::string>{"plain"});
  EXPECT_EQ(Content(PathOf("plain")), "not a folder");
}

TEST_F(AtomicFileTest, AMissingFolderLeavesNothingAndNamesFileAndReason) {
  const std::string target = PathOf("missing") + "/curve.csv";
  EXPECT_ERROR(WriteFileAtomically(target, "V,I\n"), EFileWriteError,
               "'" + target + "' に書き込めません: No such file or directory");
  EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicFileTest, AFailedRenameRemovesTheTemporaryFileAndKeepsTheTarget) {
  ASSERT_EQ(mkdir(PathOf("chart.png").c_str(), 0755), 0);
  EXPECT_ERROR(WriteFileAtomically(PathOf("chart.png"), "png"), EFileWriteError,
               "'" + PathOf("chart.png") + "' に書き込めません: Is a directory");
  EXPECT_EQ(Names(), std::set<std::string>{"chart.png"});
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissions) {
  for (const mode_t mode : {0600, 0640, 0755, 0444}) {
    const std::string path = PathOf("curve.csv");
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(StatusOf(path).st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(Content(path), "new");
    unlink(path.c_str());
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsOwnerWhereTheWriterMayGiveItAway) {
  const std::string path = PathOf("curve.csv");
  std::ofstream(path) << "old";
  constexpr uid_t OtherUser = 4321;
  constexpr gid_t OtherGroup = 4322;
  const bool privileged = chown(path.c_str(), OtherUser, OtherGroup) == 0;
  WriteFileAtomically(path, "new");
  const struct stat status = StatusOf(path);
  EXPECT_EQ(status.st_uid, privileged ? OtherUser : geteuid());
  EXPECT_EQ(status.st_gid, privileged ? OtherGroup : getegid());
  EXPECT_EQ(Content(path), "new");
}

TEST_F(AtomicFileTest, WritesThroughSymbolicLinksToTheFileTheyLeadTo) {
  ASSERT_EQ(mkdir(PathOf("data").c_str(), 0755), 0);
  std::ofstream(PathOf("data/curve.csv")) << "old";
  struct Case {
    const char* Link;
    const char* LeadsTo;
  };
  const Case cases[] = {
      {"relative", "data/curve.csv"},
      {"absolute", nullptr},  // the folder's own path to data/curve.csv
      {"chain", "relative"},
      {"data/up", "../data/curve.csv"},
  };
  for (const Case& c : cases) {
    const std::string leadsTo = c.LeadsTo ? c.LeadsTo : PathOf("data/curve.csv");
    ASSERT_EQ(symlink(leadsTo.c_str(), PathOf(c.Link).c_str()), 0) << c.Link;
  }
  for (const Case& c : cases) {
    WriteFileAtomically(PathOf(c.Link), std::string("through ") + c.Link);
    EXPECT_TRUE(S_ISLNK(StatusOf(PathOf(c.Link)).st_mode)) << c.Link;
    EXPECT_EQ(Content(PathOf("data/curve.csv")), std::string("through ") + c.Link);
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"absolute", "chain", "data", "relative"}));
  unlink(PathOf("data/curve.csv").c_str());
  unlink(PathOf("data/up").c_str());
}

TEST_F(AtomicFileTest, ALinkToNothingCreatesTheFileItNames) {
  ASSERT_EQ(symlink("new.csv", PathOf("link").c_str()), 0);
  WriteFileAtomically(PathOf("link"), "made");
  EXPECT_EQ(Content(PathOf("new.csv")), "made");
  EXPECT_TRUE(S_ISLNK(StatusOf(PathOf("link")).st_mode));
  EXPECT_EQ(Names(), (std::set<std::string>{"link", "new.csv"}));
}

TEST_F(AtomicFileTest, ALoopOfLinksIsRefusedByName) {
  ASSERT_EQ(symlink("b", PathOf("a").c_str()), 0);
  ASSERT_EQ(symlink("a", PathOf("b").c_str()), 0);
  EXPECT_ERROR(WriteFileAtomically(PathOf("a"), "x"), EFileWriteError,
               "'" + PathOf("a") + "' に書き込めません: Too many levels of symbolic links");
  EXPECT_EQ(Names(), (std::set<std::string>{"a", "b"}));
}

TEST_F(AtomicFileTest, DevicesAreWrittenDirectlyAndStayDevices) {
  WriteFileAtomically("/dev/null", "png");
  EXPECT_TRUE(S_ISCHR(StatusOf("/dev/null").st_mode));
  // A device that refuses the bytes is a failed write, named as such.
  EXPECT_ERROR(WriteFileAtomically("/dev/full", "png"), EFileWriteError,
               "'/dev/full' に書き込めません: No space left on device");
  EXPECT_TRUE(S_ISCHR(StatusOf("/dev/full").st_mode));
  ASSERT_EQ(symlink("/dev/null", PathOf("null").c_str()), 0);
  WriteFileAtomically(PathOf("null"), "png");
  EXPECT_TRUE(S_ISLNK(StatusOf(PathOf("null")).st_mode));
  EXPECT_EQ(Names(), std::set<std::string>{"null"});
}

TEST_F(AtomicFileTest, AFifoIsWrittenDirectlyToItsReader) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteFileAtomically(fifo, "V,I\n");
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 4);
  close(reader);
  EXPECT_EQ(std::string(got), "V,I\n");
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
  EXPECT_EQ(Names(), std::set<std::string>{"pipe"});
}

TEST_F(AtomicFileTest, AFifoWithoutAReaderIsRefusedInsteadOfWaitedFor) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_ERROR(WriteFileAtomically(fifo, "V,I\n"), EFileWriteError,
               "'" + fifo + "' に書き込めません: the FIFO has no reader; start the program that reads it first");
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
  EXPECT_EQ(Names(), std::set<std::string>{"pipe"});
}

TEST_F(AtomicFileTest, NamesUpToTheSystemsLimitAreWritten) {
  const long longest = pathconf(folder_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 0);
  const std::string name(static_cast<std::size_t>(longest), 'c');
  std::ofstream(PathOf(name)) << "old";
  WriteFileAtomically(PathOf(name), "new");
  EXPECT_EQ(Content(PathOf(name)), "new");
  const std::string tooLong = name + "c";
  EXPECT_ERROR(WriteFileAtomically(PathOf(tooLong), "new"), EFileWriteError,
               "'" + PathOf(tooLong) + "' に書き込めません: File name too long");
  EXPECT_EQ(Names(), std::set<std::string>{name});
}

TEST_F(AtomicFileTest, AWriteStoppedByTheFileSizeLimitLeavesTheOldFileAndNoTemporary) {
  const std::string path = PathOf("chart.png");
  std::ofstream(path) << "old";
  constexpr rlim_t LimitBytes = 1000;
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const struct rlimit tight = {LimitBytes, saved.rlim_max};
  // Ignored, the signal makes the write fail with EFBIG instead of ending the process.
  const auto savedAction = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  bool raised = false;
  try {
    WriteFileAtomically(path, std::string(10 * LimitBytes, 'x'));
  } catch (const EFileWriteError& error) {
    raised = true;
    EXPECT_EQ(WindowText(error), "'" + path + "' に書き込めません: File too large");
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedAction);
  EXPECT_TRUE(raised);
  EXPECT_EQ(Content(path), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"chart.png"});
}

// The death of a process by a signal in the middle of a write, in a child
// process, and what it leaves in the folder.
using AtomicFileDeathTest = AtomicFileTest;

constexpr rlim_t ChildLimitBytes = 1000;

[[noreturn]] void WriteBeyondTheFileSizeLimit(const std::string& path) {
  signal(SIGXFSZ, SIG_DFL);
  const struct rlimit tight = {ChildLimitBytes, ChildLimitBytes};
  setrlimit(RLIMIT_FSIZE, &tight);
  WriteFileAtomically(path, std::string(10 * ChildLimitBytes, 'x'));
  std::exit(0);
}

// Raises the signal while a temporary file is registered, with the handler
// given (SIG_DFL: the default action).
[[noreturn]] void RaiseWhileRegistered(const std::string& temporary, int signalNumber, void (*handler)(int)) {
  signal(signalNumber, handler);
  std::ofstream(temporary) << "half";
  const RegisteredTemporary registered(temporary);
  raise(signalNumber);
  std::exit(0);
}

constexpr int OwnHandlerStatus = 3;
void EndWithOwnStatus(int) { _exit(OwnHandlerStatus); }

TEST_F(AtomicFileDeathTest, TheFileSizeSignalMidWriteRemovesTheTemporary) {
  const std::string path = PathOf("chart.png");
  std::ofstream(path) << "old";
  EXPECT_EXIT(WriteBeyondTheFileSizeLimit(path), ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(Content(path), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"chart.png"});
}

TEST_F(AtomicFileDeathTest, AnEndingSignalRemovesARegisteredTemporary) {
  for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGUSR1}) {
    const std::string temporary = PathOf("chart.png.tmp");
    EXPECT_EXIT(RaiseWhileRegistered(temporary, signalNumber, SIG_DFL), ::testing::KilledBySignal(signalNumber), "")
        << strsignal(signalNumber);
    EXPECT_TRUE(Names().empty()) << strsignal(signalNumber);
  }
}

TEST_F(AtomicFileDeathTest, AProgramsOwnHandlerIsLeftToTheProgram) {
  const std::string temporary = PathOf("chart.png.tmp");
  EXPECT_EXIT(RaiseWhileRegistered(temporary, SIGTERM, EndWithOwnStatus), ::testing::ExitedWithCode(OwnHandlerStatus),
              "");
  EXPECT_EQ(Names(), std::set<std::string>{"chart.png.tmp"});
}

}  // namespace
}  // namespace ivcurve
