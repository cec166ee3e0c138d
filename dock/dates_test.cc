/*
 * Runs dockDateSeconds over a table of times that covers both signs, the two ends of the signed
 * 64-bit range and values that are not finite.
 */
#include "dock/dates.h"

#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ravlin {
namespace {

using plist::Value;

TEST(DockDateSeconds, TruncatesTowardZero) {
  // 9223372036854774784 is the largest double below 2^63, so that row and the one for 2^63 itself
  // pin the exclusive upper limit.
  static const struct {
    double time;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {10.7, 10},
      {-0.9, 0},
      {-1.5, -1},
      {0.0, 0},
      {-10.7, -10},
      {819658964.88, 819658964},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
      {9223372036854774784.0, 9223372036854774784},
      {9223372036854775808.0, std::nullopt},
      {-1e300, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::nan(""), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(dockDateSeconds(c.time), c.seconds);
  }
}

}  // namespace
}  // namespace ravlin
