// The first verbs: help, add and remove, with the checks in the order they
// have always made them.
#include "cli/dock_bracket.h"
#include "cli/verbs.h"
#include "tiles/change.h"

#include "common/rv_utility.h"
#include "common/usage.h"

namespace ravlin {

namespace {

// The item string made from the argument's bytes.
ItemString itemOf(const Platform& platform, const Invocation& invocation) {
  return platform.files.stringWithFileSystemRepresentation(invocation.arguments.front());
}

// A value the parser refused, or one that does not parse, ends the run.
bool valuesRefused(const Platform& platform, const Invocation& invocation) {
  if (invocation.missingValue) return true;
  if (invocation.valueError.empty()) return false;
  platform.terminal.writeError(invocation.valueError);
  return true;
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
  if (invocation.waitSeconds && !waitForDockSections(platform, "add", *invocation.waitSeconds)) return 1;
  return runInDockBracket(platform, invocation.noKill, [&] {
    return RVUtility::addTileWithItemAtPath(platform, item, invocation.options);
  });
}

int runRemoveVerb(const Platform& platform, const Invocation& invocation) {
  if (invocation.arguments.empty()) {
    if (invocation.help) {
      usage_remove(platform.terminal);
      return 0;
    }
    usage_remove_missing_object(platform.terminal);
    return 1;
  }
  if (valuesRefused(platform, invocation)) return 1;
  const ItemString item = itemOf(platform, invocation);
  if (invocation.waitSeconds && !waitForDockSections(platform, "remove", *invocation.waitSeconds)) return 1;
  return runInDockBracket(platform, invocation.noKill, [&] {
    return RVUtility::removeTileWithItemAtPath(platform, item, invocation.options);
  });
}

}  // namespace ravlin
