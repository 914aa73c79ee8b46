// The folder the file dialogs start in: only a file written or read without
// error moves it, a kept folder that is gone or cannot be listed is not used,
// and no dialog opens a file to tell its type.

#include "window/file_dialog.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "chart_menu_fixture.h"

namespace ivcurve {
namespace {

const std::vector<SweepSample> SomePoints = {{-0.2, -0.005}, {0.5, -0.004}, {0.9, 0.001}};

struct FileAction {
  const char* Name;
  QAction* TChartMenu::*Action;
  const char* Content;  // what the chosen file holds before, for an opening
};

void PrintTo(const FileAction& action, std::ostream* out) { *out << action.Name; }

class StartFolderTest : public ChartMenuTest, public ::testing::WithParamInterface<FileAction> {
 protected:
  void SetUp() override {
    ChartMenuTest::SetUp();
    AddPoints(SomePoints);
  }
  // Chooses path for the action under test and returns the errors it gave.
  std::size_t Use(const std::string& path) {
    const bool inFolder = path.rfind(Folder(), 0) == 0 && QFileInfo(QString::fromStdString(path)).dir().exists();
    if (GetParam().Content != nullptr && inFolder) {
      Write(path, GetParam().Content);
    }
    Answer(path);
    CapturedErrors errors;
    (Menu().*GetParam().Action)->trigger();
    return errors.Errors().size();
  }
  std::string Folder() const {
    return QFileInfo(QString::fromStdString(PathOf("x"))).absolutePath().toStdString();
  }
  static std::string Start() { return StartFolder().toStdString(); }
  static std::string DialogFolder() {
    return FileDialog(nullptr, {})->directory().absolutePath().toStdString();
  }
};

TEST_P(StartFolderTest, AFileUsedWithoutErrorMovesTheNextDialogsFolder) {
  ASSERT_EQ(Use(PathOf("first.csv")), 0u);
  EXPECT_EQ(Start(), Folder());
  EXPECT_EQ(DialogFolder(), Folder());
}

// After a failed save to /proc/points.csv, every later dialog started in
// /proc and froze the window.
TEST_P(StartFolderTest, AFailedOneLeavesTheFolderAsItWas) {
  ASSERT_EQ(Use(PathOf("first.csv")), 0u);
  const std::string failing[] = {PathOf("missing/x.csv"), "/proc/points.csv",
                                 PathOf("first.csv") + "/x.csv"};
  for (const std::string& path : failing) {
    SCOPED_TRACE(path);
    ASSERT_EQ(Use(path), 1u);
    EXPECT_EQ(Start(), Folder());
    EXPECT_EQ(DialogFolder(), Folder());
  }
}

TEST_P(StartFolderTest, AKeptFolderThatIsGoneIsNotUsed) {
  ASSERT_TRUE(QDir(QString::fromStdString(Folder())).mkdir(QStringLiteral("sub")));
  ASSERT_EQ(Use(PathOf("sub/first.csv")), 0u);
  EXPECT_EQ(Start(), Folder() + "/sub");
  ASSERT_TRUE(QDir(QString::fromStdString(Folder() + "/sub")).removeRecursively());
  EXPECT_EQ(Start(), QDir::currentPath().toStdString());
  EXPECT_EQ(DialogFolder(), QDir::currentPath().toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    EveryFileItem, StartFolderTest,
    ::testing::Values(FileAction{"SaveCsv", &TChartMenu::SavePointsAsCsvAction, nullptr},
                      FileAction{"SavePng", &TChartMenu::SaveChartAsPngAction, nullptr},
                      FileAction{"OpenMeasured", &TChartMenu::OpenMeasuredCurveAction, MeasuredCsv}),
    [](const auto& info) { return std::string(info.param.Name); });

// Qt's own icon provider asks the MIME database, which reads a file's first
// bytes: this one names a PDF by its content alone.
TEST(FileDialogTypes, ComeFromTheNameAloneNeverFromTheContent) {
  QTemporaryDir folder;
  const struct {
    const char* Name;
    const char* Content;
    const char* Type;
  } cases[] = {
      {"report", "%PDF-1.4\n", "File"},
      {"curve.csv", "%PDF-1.4\n", "CSV file"},
      {"chart.png", "V,I\n", "PNG file"},
  };
  const std::unique_ptr<QFileDialog> dialog = FileDialog(nullptr, {});
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  ASSERT_NE(dialog->iconProvider(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile file(folder.filePath(QString::fromLatin1(c.Name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.Content);
    file.close();
    EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(file)), QString::fromLatin1(c.Type));
  }
  EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(folder.path())), QStringLiteral("Folder"));
}

}  // namespace
}  // namespace ivcurve
