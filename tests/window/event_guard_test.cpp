#include "window/event_guard.h"

#include <gtest/gtest.h>
#include <string>

#include "core/errors.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

TEST(EventGuardTest, HandsAnErrorLeavingTheHandlerToTheInstalledOne) {
  std::string handled;
  const EventErrorHandler outer =
      InstallEventErrorHandler([&](const std::exception& error) { handled = WindowText(error); });
  RunEventHandler([] { throw EOverflow(); });
  InstallEventErrorHandler(outer);
  EXPECT_EQ(handled, "浮動小数点数のオーバーフロー");
}

TEST(EventGuardTest, WithoutAnInstalledHandlerTheErrorGoesOn) {
  const EventErrorHandler outer = InstallEventErrorHandler(nullptr);
  try {
    RunEventHandler([] { throw EConvertError("x"); });
    ADD_FAILURE() << "the error was swallowed";
  } catch (const EConvertError& error) {
    EXPECT_EQ(WindowText(error), "'x' は浮動小数点数ではありません");
  }
  InstallEventErrorHandler(outer);
}

}  // namespace
}  // namespace ivcurve
