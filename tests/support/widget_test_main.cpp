#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// main() of the widget tests. They need the application object; it is made
// only when tests run, so that listing them needs no display.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  ApplicationEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
