#include "cli/rv_utility.h"

#include "dock/constants.h"
#include "tests/support/usage_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ravlin {
namespace {

// The façade's names keep the first release's values, whatever type holds them.
static_assert(static_cast<unsigned>(RV_OPTION_NO_DUPLICATE) == 1);
static_assert(static_cast<unsigned>(RV_OPTION_BUNDLE_IDENTIFIER) == 2);
static_assert(static_cast<unsigned>(RV_OPTION_REGEX) == 4);

// What add and remove refuse before anything is read, and the text each
// refusal prints; an absent argument (bytes that make no string) is refused
// in silence.
TEST(FirstVerbRefusals, RefuseBeforeAnythingIsRead) {
  static const struct {
    const char* name;
    bool add;
    std::optional<std::string> item;
    ItemOptions options;
    const char* err;  // nullptr: not refused
  } cases[] = {
      {"add: bundle-identifier, absolute path", true, "/Applications/New.app", kBundleIdentifierOption,
       testing::kUsageAddText},
      {"add: bundle-identifier, relative path", true, "New.app", kBundleIdentifierOption,
       testing::kUsageAddText},
      {"add: bundle-identifier, no path", true, std::nullopt, kBundleIdentifierOption | kNoDuplicateOption,
       testing::kUsageAddText},
      {"add: relative path", true, "Applications/New.app", {}, "ravlin: add: absolute file or folder path\n"},
      {"add: empty path", true, "", kRegexOption, "ravlin: add: absolute file or folder path\n"},
      {"add: absent path", true, std::nullopt, {}, ""},
      {"add: absolute path", true, "/Applications/New.app", kNoDuplicateOption | kRegexOption, nullptr},
      {"remove: no-duplicate", false, "Editor", kNoDuplicateOption, testing::kUsageRemoveText},
      {"remove: no-duplicate with other options", false, std::nullopt,
       kNoDuplicateOption | kRegexOption | kBundleIdentifierOption, testing::kUsageRemoveText},
      {"remove: absent argument", false, std::nullopt, {}, ""},
      {"remove: absent argument with options", false, std::nullopt, kRegexOption | kBundleIdentifierOption,
       ""},
      {"remove: an empty argument", false, "", kRegexOption, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Status refusal = c.add ? addRefusal(c.item, c.options) : removeRefusal(c.item, c.options);
    EXPECT_EQ(refusal.ok(), c.err == nullptr);
    EXPECT_EQ(refusal.message(), c.err == nullptr ? "" : c.err);
  }
}

}  // namespace
}  // namespace ravlin
