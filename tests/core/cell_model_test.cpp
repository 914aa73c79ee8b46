#include "core/cell_model.h"

#include <gtest/gtest.h>

namespace ivcurve {
namespace {

TEST(DeliveredPower, IsMinusCurrentTimesVoltage) {
  EXPECT_EQ(DeliveredPower(0.5, -2), 1.0);
  EXPECT_LT(DeliveredPower(-0.5, -2), 0.0);
}

}  // namespace
}  // namespace ivcurve
