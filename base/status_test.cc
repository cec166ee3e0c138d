#include "base/status.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ravlin {
namespace {

TEST(Status, CarriesItsMessageThroughCopiesAndMoves) {
  const Status failed = Status::failure("ravlin: it broke");
  Status copy = failed;
  Status assigned;
  assigned = copy;
  const Status moved = std::move(copy);
  for (const Status* s : std::initializer_list<const Status*>{&failed, &assigned, &moved}) {
    EXPECT_FALSE(s->ok());
    EXPECT_EQ(s->message(), "ravlin: it broke");
  }
  assigned = Status::success();
  EXPECT_TRUE(assigned.ok());
  EXPECT_EQ(assigned.message(), "");
}

TEST(Status, AnEmptyMessageIsStillAFailure) {
  EXPECT_FALSE(Status::failure("").ok());
  EXPECT_TRUE(Status().ok());
}

TEST(Result, HoldsAValueOrAFailure) {
  Result<std::vector<int>> value = std::vector<int>{1, 2};
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(value.status().ok());
  EXPECT_EQ(value->size(), 2u);
  const std::vector<int> taken = *std::move(value);
  EXPECT_EQ(taken, (std::vector<int>{1, 2}));

  const Result<int> failed = Status::failure("ravlin: no");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "ravlin: no");
  // A success given where a failure belongs must not pass for a value.
  const Result<int> confused = Status::success();
  EXPECT_FALSE(confused.ok());
  EXPECT_FALSE(confused.status().ok());
}

}  // namespace
}  // namespace ravlin
