/*
 * Checks the date conversion on its own, and the section edit and the synchronizing against a fake
 * platform whose stored preferences a test fills in and reads back. The section test follows a
 * whole edit in its order: read, mark, drop, append, write back, synchronize. No real Dock
 * preferences are touched.
 */
#include "dock/store.h"

#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ravlin {
namespace {

using plist::Value;

TEST(DockDateSeconds, TruncatesTowardZero) {
  // The edges lie at the limits of a signed 64-bit integer: -2^63 fits, 2^63 does not, and
  // 9223372036854774784 (2^63 - 1024) is the largest double below it.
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

TEST(DockSection, DropsMarkedPositionsInOneStep) {
  testing::FakePlatform fake;
  fake.preferences.stored["com.apple.dock"].set(
      "persistent-apps", plist::Array{Value("a"), Value("b"), Value("c"), Value("d"), Value("e")});
  auto section = DockSection::read(fake.platform(), "persistent-apps");
  ASSERT_TRUE(section.has_value());
  // The marks come out of order and 3 comes twice; of a to e only positions 0 and 3 (a and d) go,
  // and the rest keep their order.
  section->mark(3);
  section->mark(0);
  section->mark(3);
  section->mark(9);  // past the end: nothing to drop
  section->dropMarked();
  section->append(Value("f"));
  EXPECT_EQ(section->tiles(), (plist::Array{Value("b"), Value("c"), Value("e"), Value("f")}));
  std::move(*section).writeBack(fake.platform());
  EXPECT_TRUE(synchronizeDock(fake.platform()));
  EXPECT_EQ(*fake.preferences.stored["com.apple.dock"].find("persistent-apps"),
            Value(plist::Array{Value("b"), Value("c"), Value("e"), Value("f")}));
  EXPECT_EQ(fake.terminal.err, "");
}

TEST(DockSection, AValueThatIsNoArrayIsMissing) {
  testing::FakePlatform fake;
  fake.preferences.stored["com.apple.dock"].set("persistent-apps", "not tiles");
  fake.preferences.stored["com.apple.dock"].set("persistent-others", plist::Dictionary());
  // A string, a dictionary and a missing key all give nullopt, so a caller can't tell them apart.
  EXPECT_FALSE(DockSection::read(fake.platform(), "persistent-apps").has_value());
  EXPECT_FALSE(DockSection::read(fake.platform(), "persistent-others").has_value());
  EXPECT_FALSE(DockSection::read(fake.platform(), "absent").has_value());
}

TEST(SynchronizeDock, ReportsAFailedWrite) {
  testing::FakePlatform fake;
  fake.preferences.failSynchronize = true;
  EXPECT_FALSE(synchronizeDock(fake.platform()));
  EXPECT_EQ(fake.terminal.err, "ravlin: unable to write the Dock preferences\n");
}

}  // namespace
}  // namespace ravlin
