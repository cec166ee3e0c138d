#include "cli/driver.h"

#include "cli/usage.h"
#include "tiles/constants.h"
#include "tiles/rv_utility.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

namespace ravlin {

namespace {

const struct option long_options[] = {
    {"no-kill", no_argument, nullptr, 0},
    {"no-duplicate", no_argument, nullptr, 0},
    {"bundle-identifier", no_argument, nullptr, 0},
    {"regex", no_argument, nullptr, 0},
    {"help", no_argument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

constexpr const char* kSuperUserRefusal = "ravlin: super-user not permitted for your own good\n";

// True when text begins with literal, compared over the literal's length.
bool startsWith(const char* text, const char* literal) {
  return std::strncmp(literal, text, std::strlen(literal)) == 0;
}

enum class Verb { kNone, kAdd, kRemove, kHelp };

Verb verbOf(const char* argument) {
  if (startsWith(argument, "add")) return Verb::kAdd;
  if (startsWith(argument, "remove")) return Verb::kRemove;
  if (startsWith(argument, "help")) return Verb::kHelp;
  return Verb::kNone;
}

bool runEdit(const Platform& platform, Verb verb, const ItemString& item, unsigned options) {
  return verb == Verb::kAdd ? RVUtility::addTileWithItemAtPath(platform, item, options)
                            : RVUtility::removeTileWithItemAtPath(platform, item, options);
}

}  // namespace

int ravlinMain(const Platform& platform, int argc, char* argv[]) {
  if (platform.users.realUserId() == 0 || platform.users.effectiveUserId() == 0) {
    platform.terminal.writeError(kSuperUserRefusal);
    return 1;
  }

  int helpFlag = 0;
  int noKillFlag = 0;
  unsigned options = 0;

  // glibc keeps the parser's state between calls; 0 starts it afresh.
  optind = 0;
  for (;;) {
    int optionIndex = 0;
    int c = getopt_long_only(argc, argv, "", long_options, &optionIndex);
    if (c == -1) break;
    if (c != 0) continue;
    const char* name = long_options[optionIndex].name;
    if (startsWith(name, "no-kill")) {
      noKillFlag = 1;
    } else if (startsWith(name, "no-duplicate")) {
      options |= RV_OPTION_NO_DUPLICATE;
    } else if (startsWith(name, "bundle-identifier")) {
      options |= RV_OPTION_BUNDLE_IDENTIFIER;
    } else if (startsWith(name, "regex")) {
      options |= RV_OPTION_REGEX;
    } else if (startsWith(name, "help")) {
      helpFlag = 1;
    }
  }

  Terminal& terminal = platform.terminal;
  int i = optind;
  if (i >= argc) {
    usage_verb(terminal, "missing verb");
    return 1;
  }
  Verb verb = verbOf(argv[i]);
  if (verb == Verb::kNone) {
    usage_verb(terminal, "verb not recognized");
    return 1;
  }
  if (verb == Verb::kHelp) {
    if (helpFlag == 1) {
      usage_help(terminal);
    } else {
      usage(terminal);
    }
    return 0;
  }

  optind = i + 1;
  if (optind >= argc) {
    bool add = verb == Verb::kAdd;
    if (helpFlag == 1) {
      add ? usage_add(terminal) : usage_remove(terminal);
      return 0;
    }
    add ? usage_add_missing_object(terminal) : usage_remove_missing_object(terminal);
    return 1;
  }

  const char* argument = argv[optind];
  ItemString item =
      platform.files.stringWithFileSystemRepresentation(std::string_view(argument, std::strlen(argument)));

  if (noKillFlag != 0) return runEdit(platform, verb, item, options) ? 0 : 1;

  if (!RVUtility::quitAndStopDockProcess(platform)) return 1;
  bool result = runEdit(platform, verb, item, options);
  if (!RVUtility::resumeAndKillDockProcess(platform)) return 1;
  return result ? 0 : 1;
}

}  // namespace ravlin
