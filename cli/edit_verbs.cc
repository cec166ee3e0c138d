// The first verbs: help, add and remove, with the checks in the order they
// have always made them. Their edits go through the change engine with the
// first release's flow (the Dock restarted first, as they always did); only
// a dry run or a check works the change out on the lock-free read instead.
#include "cli/rv_utility.h"
#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/messages.h"
#include "edit/add.h"
#include "edit/engine.h"
#include "edit/remove.h"

namespace ravlin {

namespace {

// The item string made from the argument's bytes.
ItemString itemOf(const Platform& platform, const Invocation& invocation) {
  return platform.files.stringWithFileSystemRepresentation(invocation.arguments.front());
}

// A value that does not parse ends the run.
bool valuesRefused(const Platform& platform, const Invocation& invocation) {
  if (invocation.valueError.empty()) return false;
  platform.terminal.writeError(invocation.valueError);
  return true;
}

// Prints a refusal's text; true when refused.
bool refused(const Platform& platform, const Status& refusal) {
  if (refusal) return false;
  platform.terminal.writeError(refusal.message());
  return true;
}

// A dry run or check of the first verbs waits where their edit does, before
// its own checks, so the engine is not asked to wait again; it reads a
// broken file as their edit does, so that it tells the edit's line.
ChangeSettings lookaheadSettings(const char* verb, const Invocation& invocation, const ChangeSettings& edit) {
  ChangeSettings settings = changeSettings(verb, invocation);
  settings.waitSeconds.reset();
  settings.unreadableAsEmpty = edit.unreadableAsEmpty;
  return settings;
}

}  // namespace

int runHelpVerb(const Platform& platform, const Invocation& invocation) {
  if (invocation.help) {
    usage_help(platform.terminal);
  } else {
    usage(platform.terminal);
  }
  return 0;
}

int runAddVerb(const Platform& platform, const Invocation& invocation) {
  if (invocation.arguments.empty()) {
    if (invocation.help) {
      usage_add(platform.terminal);
      return 0;
    }
    usage_add_missing_object(platform.terminal);
    return 1;
  }
  if (valuesRefused(platform, invocation)) return 1;
  const ItemString item = itemOf(platform, invocation);
  AddChoices choices;
  choices.tile =
      NewItemOptions{invocation.label, FolderOptions{invocation.view, invocation.display, invocation.sort}};
  if (invocation.position) choices.position = *invocation.position;
  // The item alone decides this, so it is refused before the Dock is touched.
  if (choices.tile.folder.any() && !folderOptionsApply(platform, item)) {
    platform.terminal.writeError(verbMessage("add", "-view, -display and -sort apply to folders only"));
    return 1;
  }
  if (invocation.waitSeconds) {
    if (Status ready = waitForDockSections(platform, "add", *invocation.waitSeconds); !ready) {
      reportFailure(platform.terminal, ready);
      return 1;
    }
  }
  if (invocation.dryRun || invocation.check) {
    if (refused(platform, addRefusal(item, invocation.options))) return 1;
    return runAndTellDockChange(platform,
                                lookaheadSettings("add", invocation, addEditSettings(invocation.noKill)),
                                addPlanner(platform, *item, invocation.options, choices));
  }
  return RVUtility::addTileWithItemAtPath(platform, item, invocation.options, choices, invocation.noKill) ? 0
                                                                                                          : 1;
}

int runRemoveVerb(const Platform& platform, const Invocation& invocation) {
  const SelectionScope scope = selectionScope(invocation);
  // With -kind or -at the argument may be left out: every tile they select.
  const bool everyTile = invocation.arguments.empty();
  // A refused -at or -kind may be what left the argument optional, so its
  // value is the fault to name, not the argument.
  if (everyTile && !invocation.help && valuesRefused(platform, invocation)) return 1;
  if (everyTile && (invocation.help || !scope.argumentOptional())) {
    if (invocation.help) {
      usage_remove(platform.terminal);
      return 0;
    }
    usage_remove_missing_object(platform.terminal);
    return 1;
  }
  if (valuesRefused(platform, invocation)) return 1;
  if (scope.at && !scope.sectionKey) {
    platform.terminal.writeError(verbMessage("remove", "-at needs -section"));
    return 1;
  }
  const ItemString item = everyTile ? ItemString(std::string()) : itemOf(platform, invocation);
  // A pattern that cannot compile matches nothing, so the run would write
  // the Dock back unchanged and a check would call it in line: refused
  // before the Dock is touched. -no-duplicate refuses the run anyway, with
  // its own text, and an empty argument names nothing, as for find.
  if ((invocation.options & (kRegexOption | kNoDuplicateOption)) == kRegexOption && item &&
      !TileSelection(platform, *item, invocation.options, scope).patternCompiled()) {
    platform.terminal.writeError(verbMessage("remove", "invalid regular expression"));
    return 1;
  }
  auto planner = [&] {
    return removePlanner(platform, everyTile ? std::nullopt : std::optional<std::string>(item.value_or("")),
                         invocation.options, scope);
  };
  if (invocation.waitSeconds) {
    if (Status ready = waitForDockSections(platform, "remove", *invocation.waitSeconds); !ready) {
      reportFailure(platform.terminal, ready);
      return 1;
    }
  }
  if (invocation.dryRun || invocation.check) {
    if (refused(platform, removeRefusal(item, invocation.options))) return 1;
    return runAndTellDockChange(
        platform, lookaheadSettings("remove", invocation, removeEditSettings(invocation.noKill)), planner());
  }
  return RVUtility::removeTileWithItemAtPath(platform, item, everyTile, invocation.options, scope,
                                             invocation.noKill)
             ? 0
             : 1;
}

}  // namespace ravlin
