// Starts the real ivcurve on an X display (the ctest entry runs this under
// Xvfb), finds its window by its caption, checks the screen where the window
// should be, keeps a screenshot, then closes the window as a window manager
// would and expects exit code 0.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

#include "x_display.h"

namespace ivcurve {
namespace {

constexpr char WindowCaption[] = "I-V";
constexpr QPoint DesignedPlace(225, 171);  // px, the window's top-left on a screen without frames
constexpr QSize ClientSize(697, 451);      // px
constexpr int StartTimeoutMs = 15000;
constexpr int PollIntervalMs = 100;
constexpr int CloseTimeoutMs = 10000;
constexpr char ScreenshotFile[] = "window.png";

constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb PaleYellow = qRgb(255, 255, 225);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb ChartColour = qRgb(128, 128, 192);

QRgb At(const QImage& screen, QPoint windowOrigin, QPoint inClient) {
  return screen.pixel(windowOrigin + inClient) & RGB_MASK;
}

TEST(ScreenTest, TheWindowAppearsWithItsColoursAndClosesWithExitCodeZero) {
  const QString executable = qEnvironmentVariable("IVCURVE_EXECUTABLE");
  ASSERT_FALSE(executable.isEmpty()) << "IVCURVE_EXECUTABLE names the program to start";
  const XDisplay display;
  ASSERT_TRUE(display.Connected()) << "no X display";

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(executable, {});
  ASSERT_TRUE(program.waitForStarted());

  // The window is there once it is mapped and its panels are painted.
  std::optional<XDisplay::WindowId> window;
  QImage screen;
  QPoint origin;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < StartTimeoutMs) {
    window = display.FindViewableWindow(WindowCaption);
    if (window) {
      origin = display.ScreenPlace(*window);
      screen = display.Grab();
      if (At(screen, origin, {203, 13}) == (PaleYellow & RGB_MASK)) break;
    }
    QThread::msleep(PollIntervalMs);
  }
  ASSERT_TRUE(window) << "no viewable window captioned " << WindowCaption;
  EXPECT_EQ(origin, DesignedPlace);

  const struct {
    const char* What;
    QPoint Where;  // in the window's client area
    QRgb Colour;
  } expected[] = {
      {"background left of the panels", {3, 100}, Black},
      {"background between Panel1 and the chart", {220, 100}, Black},
      {"background right of the chart", {670, 200}, Black},
      {"Panel1", {203, 13}, PaleYellow},
      {"Panel2", {108, 285}, PaleYellow},
      {"inside Edit8", {150, 305}, White},
      {"Chart1's margin", {238, 224}, ChartColour},
  };
  for (const auto& pixel : expected) {
    SCOPED_TRACE(pixel.What);
    EXPECT_EQ(At(screen, origin, pixel.Where), pixel.Colour & RGB_MASK);
  }
  EXPECT_TRUE(screen.copy(QRect(origin, ClientSize)).save(QString::fromLatin1(ScreenshotFile)));

  display.RequestClose(*window);
  ASSERT_TRUE(program.waitForFinished(CloseTimeoutMs)) << "the window did not close";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace ivcurve

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
