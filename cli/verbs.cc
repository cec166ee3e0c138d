#include "cli/verbs.h"

#include "common/usage.h"

namespace ravlin {

namespace {

constexpr unsigned kAddTakes =
    kPositionOption | kLabelOption | kViewOption | kDisplayOption | kSortOption | kWaitOption;

const VerbEntry kVerbs[] = {
    {"add", runAddVerb, true, usage_add, kAddTakes, 0, "path", 1},
    {"remove", runRemoveVerb, true, usage_remove, kWaitOption, 0, "path|name", 1},
    {"help", runHelpVerb, true, usage_help, 0, 0, nullptr, 1},
    {"save", runSaveVerb, false, usage_save, 0, 0, "file", 1},
    {"restore", runRestoreVerb, false, usage_restore, kWaitOption, 0, "file", 1},
    {"apply", runApplyVerb, false, usage_apply, kWaitOption, 0, "file", 1},
};

}  // namespace

std::span<const VerbEntry> verbTable() {
  return kVerbs;
}

}  // namespace ravlin
