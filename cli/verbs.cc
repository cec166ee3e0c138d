#include "cli/verbs.h"

#include "cli/usage.h"
#include "dock/messages.h"

namespace ravlin {

namespace {

constexpr ValueOptions kAddTakes =
    kPositionOption | kLabelOption | kViewOption | kDisplayOption | kSortOption | kWaitOption;
constexpr ValueOptions kMoveTakes = kPositionOption | kWaitOption | kSelectionOptions;
constexpr ValueOptions kSetTakes =
    kLabelOption | kViewOption | kDisplayOption | kSortOption | kWaitOption | kSelectionOptions;
constexpr ValueOptions kSpacerTakes = kSectionOption | kPositionOption | kWaitOption;
constexpr ValueOptions kLinkTakes = kLabelOption | kSectionOption | kPositionOption | kWaitOption;

const VerbEntry kVerbs[] = {
    {"add", runAddVerb, VerbChecks::kFirstEdit, usage_add, kAddTakes, {}, "path", 1, 1, false},
    {"remove",
     runRemoveVerb,
     VerbChecks::kFirstEdit,
     usage_remove,
     kWaitOption | kSelectionOptions,
     {},
     "path|name",
     1,
     1,
     false},
    {"help", runHelpVerb, VerbChecks::kHelp, usage_help, {}, {}, nullptr, 0, 1, false},
    {"list", runListVerb, VerbChecks::kStrict, usage_list, {}, {}, nullptr, 0, 1, false},
    {"find", runFindVerb, VerbChecks::kStrict, usage_find, kSelectionOptions, {}, "path|name", 1, 2, false},
    {"move", runMoveVerb, VerbChecks::kStrict, usage_move, kMoveTakes, kPositionOption, "path|name", 1, 1,
     false},
    {"spacer", runSpacerVerb, VerbChecks::kStrict, usage_spacer, kSpacerTakes, {}, nullptr, 1, 1, false},
    {"link", runLinkVerb, VerbChecks::kStrict, usage_link, kLinkTakes, {}, "url", 1, 1, false},
    {"save", runSaveVerb, VerbChecks::kStrict, usage_save, {}, {}, "file", 1, 1, false},
    {"restore", runRestoreVerb, VerbChecks::kStrict, usage_restore, kWaitOption, {}, "file", 1, 1, true},
    {"apply", runApplyVerb, VerbChecks::kStrict, usage_apply, kWaitOption, {}, "file", 1, 1, true},
    {"set", runSetVerb, VerbChecks::kStrict, usage_set, kSetTakes, {}, "path|name", 1, 1, false},
    {"export", runExportVerb, VerbChecks::kStrict, usage_export, {}, {}, nullptr, 0, 1, false},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const VerbEntry> verbTable() {
  return kVerbs;
}

ChangeSettings changeSettings(const char* verb, const Invocation& invocation) {
  ChangeSettings settings;
  settings.verb = verb;
  settings.dryRun = invocation.dryRun;
  settings.check = invocation.check;
  settings.noKill = invocation.noKill;
  settings.waitSeconds = invocation.waitSeconds;
  return settings;
}

int runAndTellDockChange(const Platform& platform, const ChangeSettings& settings,
                         const DockPlanner& planner) {
  const DockChangeOutcome outcome = runDockChange(platform, settings, planner);
  if (!outcome.told.empty()) platform.terminal.writeError(outcome.told);
  if (outcome.output && !platform.terminal.writeOutput(*outcome.output)) {
    platform.terminal.writeError(verbMessage(settings.verb, "unable to write to standard output"));
    return 1;
  }
  return outcome.status;
}

SelectionScope selectionScope(const Invocation& invocation) {
  return SelectionScope{invocation.kind, invocation.section, invocation.at};
}

std::optional<std::string> selectionItem(const Platform& platform, const Invocation& invocation) {
  // No argument gives no value, whereas an argument that cannot be converted gives an empty
  // string, so the two stay distinct for the planner.
  if (invocation.arguments.empty()) return std::nullopt;
  return platform.files.stringWithFileSystemRepresentation(invocation.arguments.front()).value_or("");
}

}  // namespace ravlin
