#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

#include "app/shell.h"
#include "window/isolated_user_settings.h"

namespace {

// The shell's tests run inside the application object itself, so that errors
// escaping event handlers meet the real guard. It is made only when tests run,
// so that listing them needs no display.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  ApplicationEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  // The tests read and write numbers with "." whatever the regional settings
  // of the machine they run on.
  void SetUp() override {
    app_ = std::make_unique<ivcurve::TApplication>(argc_, argv_);
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override { app_.reset(); }

 private:
  int& argc_;
  char** argv_;
  std::unique_ptr<ivcurve::TApplication> app_;
};

}  // namespace

int main(int argc, char** argv) {
  ivcurve::IsolateUserSettings();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
