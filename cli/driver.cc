#include "cli/driver.h"

#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/words.h"
#include "edit/engine.h"

#include <getopt.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#ifndef RAVLIN_VERSION
#error "RAVLIN_VERSION is set by the build"
#endif

namespace ravlin {

namespace {

// Options of the first release keep val 0 and are told apart by name, as
// they always were; the later ones carry their index in val, so that a
// missing value can be told from an unknown option.
constexpr int kIndexedOption = 0x100;

enum LaterOption : int {
  kJson,
  kPosition,
  kLabel,
  kView,
  kDisplay,
  kSort,
  kSection,
  kDryRun,
  kWait,
  kVersion,
  kUser,
};

// The old options first, so that the parser's own messages about them keep
// their order.
const struct option long_options[] = {
    {"no-kill", no_argument, nullptr, 0},
    {"no-duplicate", no_argument, nullptr, 0},
    {"bundle-identifier", no_argument, nullptr, 0},
    {"regex", no_argument, nullptr, 0},
    {"help", no_argument, nullptr, 0},
    {"json", no_argument, nullptr, kIndexedOption + kJson},
    {"position", required_argument, nullptr, kIndexedOption + kPosition},
    {"label", required_argument, nullptr, kIndexedOption + kLabel},
    {"view", required_argument, nullptr, kIndexedOption + kView},
    {"display", required_argument, nullptr, kIndexedOption + kDisplay},
    {"sort", required_argument, nullptr, kIndexedOption + kSort},
    {"section", required_argument, nullptr, kIndexedOption + kSection},
    {"dry-run", no_argument, nullptr, kIndexedOption + kDryRun},
    {"wait", required_argument, nullptr, kIndexedOption + kWait},
    {"version", no_argument, nullptr, kIndexedOption + kVersion},
    {"user", required_argument, nullptr, kIndexedOption + kUser},
    {nullptr, 0, nullptr, 0},
};

constexpr const char* kSuperUserRefusal = "ravlin: super-user not permitted for your own good\n";

// True when text begins with literal, compared over the literal's length.
bool startsWith(const char* text, const char* literal) {
  return std::strncmp(literal, text, std::strlen(literal)) == 0;
}

const VerbEntry* verbOf(const char* argument) {
  for (const VerbEntry& entry : verbTable()) {
    if (startsWith(argument, entry.name)) return &entry;
  }
  return nullptr;
}

// The ValueOption bit of an option that takes a value; 0 for any other.
unsigned valueOptionBit(int val) {
  switch (val - kIndexedOption) {
    case kPosition:
      return kPositionOption;
    case kLabel:
      return kLabelOption;
    case kView:
      return kViewOption;
    case kDisplay:
      return kDisplayOption;
    case kSort:
      return kSortOption;
    case kSection:
      return kSectionOption;
    case kWait:
      return kWaitOption;
    default:
      return 0;
  }
}

// The last value given for each option that takes one.
struct RawValues {
  std::array<std::optional<std::string>, kVersion + 1> byOption;
  std::optional<std::string>& operator[](LaterOption o) { return byOption[static_cast<std::size_t>(o)]; }
};

std::string invalidValue(std::string_view verb, std::string_view value, std::string_view option) {
  std::string text = "invalid value \"";
  text += value;
  text += "\" for -";
  text += option;
  return verbMessage(verb, text);
}

// Parses each value the verb takes into the invocation; the first that does
// not parse is reported in valueError.
void parseValues(const VerbEntry& entry, RawValues& raw, Invocation& invocation) {
  auto check = [&](unsigned bit, LaterOption o, const char* name, auto parse, auto& field) {
    if ((entry.takes & bit) == 0 || !raw[o]) return;
    auto parsed = parse(*raw[o]);
    if (!parsed) {
      if (invocation.valueError.empty()) invocation.valueError = invalidValue(entry.name, *raw[o], name);
      return;
    }
    field = std::move(*parsed);
  };
  check(kPositionOption, kPosition, "position", parsePosition, invocation.position);
  check(
      kLabelOption, kLabel, "label",
      [](const std::string& text) { return text.empty() ? std::nullopt : std::optional<std::string>(text); },
      invocation.label);
  check(kViewOption, kView, "view", parseView, invocation.view);
  check(kDisplayOption, kDisplay, "display", parseDisplay, invocation.display);
  check(kSortOption, kSort, "sort", parseSort, invocation.sort);
  check(kSectionOption, kSection, "section", parseSection, invocation.section);
  check(kWaitOption, kWait, "wait", parseWaitSeconds, invocation.waitSeconds);
}

const char* requiredOptionName(unsigned bit) {
  switch (bit) {
    case kPositionOption:
      return "-position";
    case kLabelOption:
      return "-label";
    case kViewOption:
      return "-view";
    case kDisplayOption:
      return "-display";
    case kSortOption:
      return "-sort";
    case kSectionOption:
      return "-section";
    default:
      return "-wait";
  }
}

bool given(unsigned bit, const Invocation& invocation) {
  switch (bit) {
    case kPositionOption:
      return invocation.position.has_value();
    case kLabelOption:
      return invocation.label.has_value();
    case kViewOption:
      return invocation.view.has_value();
    case kDisplayOption:
      return invocation.display.has_value();
    case kSortOption:
      return invocation.sort.has_value();
    case kSectionOption:
      return invocation.section.has_value();
    default:
      return invocation.waitSeconds.has_value();
  }
}

// The checks every later verb makes before its handler: its help, the
// values, the options it requires, its argument.
int runLaterVerb(const Platform& platform, const VerbEntry& entry, const Invocation& invocation) {
  Terminal& terminal = platform.terminal;
  if (invocation.help) {
    entry.help(terminal);
    return 0;
  }
  if (invocation.missingValue) return entry.errorStatus;
  if (!invocation.valueError.empty()) {
    terminal.writeError(invocation.valueError);
    return entry.errorStatus;
  }
  for (unsigned bit = 1; bit <= kWaitOption; bit <<= 1) {
    if ((entry.needs & bit) != 0 && !given(bit, invocation)) {
      terminal.writeError(verbMessage(entry.name, std::string("missing ") + requiredOptionName(bit)));
      return entry.errorStatus;
    }
  }
  if (entry.argument != nullptr && invocation.arguments.empty()) {
    terminal.writeError(verbMessage(entry.name, std::string("missing <") + entry.argument + ">"));
    return entry.errorStatus;
  }
  return entry.run(platform, invocation);
}

std::string quoted(std::string_view name) {
  // Appended piece by piece: GCC 12 sees a false overlap in "\"" + text.
  std::string text(1, '"');
  text += escapeField(name);
  text += '"';
  return text;
}

// The super-user is refused unless -user names an account to act for, which
// the process then becomes before anything is read or parsed aloud. Gives
// the status to end with, or nullopt to go on (as the account, if one).
std::optional<int> refuseOrBecome(const Platform& platform, int argc, char* argv[]) {
  // A quiet pass over a copy, so that the refusal still comes before any of
  // the parser's messages and the real pass sees argv as it was.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  std::optional<std::string> user;
  bool userGiven = false;
  opterr = 0;
  optind = 0;
  for (;;) {
    int c = getopt_long_only(argc, args.data(), "", long_options, nullptr);
    if (c == -1) break;
    if (c == kIndexedOption + kUser || (c == '?' && optopt == kIndexedOption + kUser)) {
      userGiven = true;
      user = c == '?' ? std::nullopt : std::optional<std::string>(optarg);
    }
  }
  const VerbEntry* entry = optind < argc ? verbOf(args[static_cast<std::size_t>(optind)]) : nullptr;
  opterr = 1;

  Users& users = platform.users;
  Terminal& terminal = platform.terminal;
  const bool realRoot = users.realUserId() == 0;
  const bool effectiveRoot = users.effectiveUserId() == 0;
  if (!userGiven || realRoot != effectiveRoot || (realRoot && !user)) {
    if (!realRoot && !effectiveRoot) return std::nullopt;
    terminal.writeError(kSuperUserRefusal);
    return 1;
  }
  const int errorStatus = entry != nullptr ? entry->errorStatus : 1;
  if (!realRoot) {
    terminal.writeError("ravlin: -user needs the super-user\n");
    return errorStatus;
  }
  switch (users.becomeAccount(*user)) {
    case BecomeResult::kBecame:
      return std::nullopt;
    case BecomeResult::kNoAccount:
      terminal.writeError("ravlin: no account " + quoted(*user) + "\n");
      break;
    case BecomeResult::kSuperAccount:
      terminal.writeError(kSuperUserRefusal);
      break;
    case BecomeResult::kFailed:
      terminal.writeError("ravlin: unable to become " + quoted(*user) + "\n");
      break;
  }
  return errorStatus;
}

}  // namespace

int ravlinMain(const Platform& platform, int argc, char* argv[]) {
  if (std::optional<int> status = refuseOrBecome(platform, argc, argv)) return *status;

  Invocation invocation;
  RawValues raw;
  bool version = false;
  unsigned missingValues = 0;  // ValueOption bits given without a value

  // glibc keeps the parser's state between calls; 0 starts it afresh.
  optind = 0;
  for (;;) {
    int optionIndex = 0;
    int c = getopt_long_only(argc, argv, "", long_options, &optionIndex);
    if (c == -1) break;
    if (c == '?') {
      // The parser has said what was wrong; only a value left out ends the run.
      missingValues |= valueOptionBit(optopt);
      continue;
    }
    if (c >= kIndexedOption) {
      const auto later = static_cast<LaterOption>(c - kIndexedOption);
      switch (later) {
        case kJson:
          invocation.json = true;
          break;
        case kDryRun:
          invocation.dryRun = true;
          break;
        case kVersion:
          version = true;
          break;
        case kUser:
          break;  // acted on before the parse
        default:
          raw[later] = std::string(optarg);
          break;
      }
      continue;
    }
    if (c != 0) continue;
    const char* name = long_options[optionIndex].name;
    if (startsWith(name, "no-kill")) {
      invocation.noKill = true;
    } else if (startsWith(name, "no-duplicate")) {
      invocation.options |= kNoDuplicateOption;
    } else if (startsWith(name, "bundle-identifier")) {
      invocation.options |= kBundleIdentifierOption;
    } else if (startsWith(name, "regex")) {
      invocation.options |= kRegexOption;
    } else if (startsWith(name, "help")) {
      invocation.help = true;
    }
  }

  Terminal& terminal = platform.terminal;
  if (version) {
    if (terminal.writeOutput("ravlin " RAVLIN_VERSION "\n")) return 0;
    terminal.writeError("ravlin: unable to write to standard output\n");
    return 1;
  }

  int i = optind;
  if (i >= argc) {
    usage_verb(terminal, "missing verb");
    return 1;
  }
  const VerbEntry* entry = verbOf(argv[i]);
  if (entry == nullptr) {
    usage_verb(terminal, "verb not recognized");
    return 1;
  }
  invocation.verb = entry->name;
  for (int a = i + 1; a < argc; ++a) invocation.arguments.emplace_back(argv[a]);
  parseValues(*entry, raw, invocation);
  // Like any option a verb does not use, one it does not use is ignored even without its value.
  invocation.missingValue = (missingValues & entry->takes) != 0;

  if (entry->firstRelease) return entry->run(platform, invocation);
  return runLaterVerb(platform, *entry, invocation);
}

}  // namespace ravlin
