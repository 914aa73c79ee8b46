#include "io/atomic_file.h"

#include <dirent.h>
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

}  // namespace
}  // namespace ivcurve
