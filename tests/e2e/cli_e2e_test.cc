#include <gtest/gtest.h>
#include "tests/support/e2e.h"
TEST(Cli, Builds) { ravlin::testing::Sandbox s; auto r = s.run({"help"}); EXPECT_EQ(r.status, 0); }
