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
    {"list", runListVerb, false, usage_list, 0, 0, nullptr, 1},
    {"find", runFindVerb, false, usage_find, 0, 0, "path|name", 2},
};

}  // namespace

std::span<const VerbEntry> verbTable() {
  return kVerbs;
}

}  // namespace ravlin
