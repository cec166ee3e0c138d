#include "cli/driver.h"

#include "cli/options.h"
#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/messages.h"

#include <getopt.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef RAVLIN_VERSION
#error "RAVLIN_VERSION is set by the build"
#endif

namespace ravlin {

namespace {

// Each option carries its row's index in val, so that the parser's answer
// for an option given wrongly (optopt) names the row.
constexpr int kRowValue = 0x100;

const std::vector<struct option>& parserOptions() {
  static const std::vector<struct option> options = [] {
    std::vector<struct option> built;
    int index = 0;
    for (const OptionRow& row : optionTable()) {
      built.push_back({row.name, row.kind == OptionRow::Kind::kValue ? required_argument : no_argument,
                       nullptr, kRowValue + index++});
    }
    built.push_back({nullptr, 0, nullptr, 0});
    return built;
  }();
  return options;
}

constexpr const char* kSuperUserRefusal = "ravlin: super-user not permitted for your own good\n";

// True when text begins with literal, compared over the literal's length.
bool startsWith(const char* text, const char* literal) {
  return std::strncmp(literal, text, std::strlen(literal)) == 0;
}

// The first three verbs are taken from a word's beginning, as they always
// were; a later verb only from its whole name, so that a word that merely
// begins like one (apply-check) runs nothing.
const VerbEntry* verbOf(const char* argument) {
  for (const VerbEntry& entry : verbTable()) {
    const bool named = entry.checks == VerbChecks::kStrict ? std::strcmp(argument, entry.name) == 0
                                                           : startsWith(argument, entry.name);
    if (named) return &entry;
  }
  return nullptr;
}

// The option word as the user wrote it, dashes kept, up to any "=".
std::string_view writtenOption(std::string_view word) {
  return word.substr(0, word.find('='));
}

// What the parser found on the command line, before the verb is known.
struct ParsedLine {
  Invocation invocation;
  std::vector<std::optional<std::string>> raw;  // the last value given, by row
  ValueOptions missingValues{};                 // the value options given last without a value
  // The parser's own lines about options given wrongly, in the words the
  // first release printed them; the driver decides whether they are shown.
  std::string parserLines;
  // The first option given wrongly (unknown, ambiguous, left without its
  // value or, a flag, given one), as a strict verb words it. Empty when
  // there is none.
  std::string refusal;
  std::vector<char*> words;  // argv as the parser left it: options first
  int firstOperand = 0;
};

// The parser's complaint about the option word at optind - 1, worded as
// glibc's getopt_long_only prints it when left to speak.
struct Complaint {
  std::string parserLine;
  std::string refusal;
};

Complaint complain(std::string_view program, std::string_view word, const OptionRow* row) {
  const std::string_view prefix = word.starts_with("--") ? "--" : "-";
  const std::string_view rest = word.substr(prefix.size());
  const std::string written = escapeField(writtenOption(word));
  const std::string head = std::string(program) + ": ";
  if (row != nullptr && row->kind == OptionRow::Kind::kValue) {
    return {head + "option '" + std::string(prefix) + row->name + "' requires an argument\n",
            "option \"" + written + "\" needs a value"};
  }
  if (row != nullptr) {
    return {head + "option '" + std::string(prefix) + row->name + "' doesn't allow an argument\n",
            "option \"" + written + "\" takes no value"};
  }
  const std::string_view name = writtenOption(rest);
  if (optionsMatching(name) > 1) {
    std::string line = head + "option '" + std::string(word) + "' is ambiguous; possibilities:";
    for (const OptionRow& candidate : optionTable()) {
      if (std::string_view(candidate.name).starts_with(name)) {
        line += " '" + std::string(prefix) + candidate.name + "'";
      }
    }
    return {line + "\n", "ambiguous option \"" + written + "\""};
  }
  return {head + "unrecognized option '" + std::string(word) + "'\n", "unknown option \"" + written + "\""};
}

// Runs the parser, silent, over a copy of argv, keeping what it would have
// said for the driver to print or to word its own way.
ParsedLine parseLine(int argc, char* argv[]) {
  ParsedLine line;
  line.words.assign(argv, argv + argc);
  line.words.push_back(nullptr);
  line.raw.resize(optionTable().size());
  const std::span<const OptionRow> rows = optionTable();
  const std::string_view program = argc > 0 ? argv[0] : "";

  // glibc keeps the parser's state between calls; 0 starts it afresh.
  optind = 0;
  opterr = 0;
  for (;;) {
    int c = getopt_long_only(argc, line.words.data(), "", parserOptions().data(), nullptr);
    if (c == -1) break;
    if (c == '?') {
      const OptionRow* row =
          optopt >= kRowValue ? &rows[static_cast<std::size_t>(optopt - kRowValue)] : nullptr;
      if (row != nullptr && row->kind == OptionRow::Kind::kValue) line.missingValues |= row->bit;
      Complaint complaint = complain(program, line.words[static_cast<std::size_t>(optind - 1)], row);
      line.parserLines += complaint.parserLine;
      if (line.refusal.empty()) line.refusal = std::move(complaint.refusal);
      continue;
    }
    const OptionRow& row = rows[static_cast<std::size_t>(c - kRowValue)];
    if (row.kind == OptionRow::Kind::kFlag) {
      row.set(line.invocation);
    } else {
      line.raw[static_cast<std::size_t>(c - kRowValue)] = std::string(optarg);
    }
  }
  line.firstOperand = optind;
  return line;
}

std::string quoted(std::string_view name) {
  // Appended piece by piece: GCC 12 sees a false overlap in "\"" + text.
  std::string text(1, '"');
  text += escapeField(name);
  text += '"';
  return text;
}

std::string invalidValue(std::string_view verb, std::string_view value, std::string_view option) {
  return verbMessage(verb, "invalid value \"" + escapeField(value) + "\" for -" + std::string(option));
}

// Parses each value the verb takes into the invocation, in the table's
// order; the first that does not parse is reported in valueError.
void parseValues(const VerbEntry& entry, const ParsedLine& line, Invocation& invocation) {
  const std::span<const OptionRow> rows = optionTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OptionRow& row = rows[i];
    if (row.kind != OptionRow::Kind::kValue || !hasAny(entry.takes, row.bit) || !line.raw[i]) continue;
    if (!row.store(*line.raw[i], invocation) && invocation.valueError.empty()) {
      invocation.valueError = invalidValue(entry.name, *line.raw[i], row.name);
    }
  }
}

// The checks every later verb makes before its handler: its help, the
// options it refuses, the values, the options it requires, its argument.
int runLaterVerb(const Platform& platform, const VerbEntry& entry, const ParsedLine& line,
                 const Invocation& invocation) {
  Terminal& terminal = platform.terminal;
  if (invocation.help) {
    entry.help(terminal);
    return 0;
  }
  if (!line.refusal.empty()) {
    terminal.writeError(verbMessage(entry.name, line.refusal));
    return entry.errorStatus;
  }
  if (invocation.arguments.size() > entry.maxArguments) {
    terminal.writeError(
        verbMessage(entry.name, "unexpected argument " + quoted(invocation.arguments[entry.maxArguments])));
    return entry.errorStatus;
  }
  if (!invocation.valueError.empty()) {
    terminal.writeError(invocation.valueError);
    return entry.errorStatus;
  }
  for (const OptionRow& row : optionTable()) {
    if (hasAny(entry.needs, row.bit) && !row.given(invocation)) {
      terminal.writeError(verbMessage(entry.name, std::string("missing -") + row.name));
      return entry.errorStatus;
    }
  }
  if (hasAny(entry.takes, kAtOption) && invocation.at && !invocation.section) {
    terminal.writeError(verbMessage(entry.name, "-at needs -section"));
    return entry.errorStatus;
  }
  // With -kind or -at every tile they select is meant: no argument needed.
  const bool selectsAlone =
      hasAny(entry.takes, kSelectionOptions) && selectionScope(invocation).argumentOptional();
  if (entry.argument != nullptr && invocation.arguments.empty() && !selectsAlone) {
    terminal.writeError(verbMessage(entry.name, std::string("missing <") + entry.argument + ">"));
    return entry.errorStatus;
  }
  return entry.run(platform, invocation);
}

// The super-user is refused unless -user names an account to act for, which
// the process then becomes before anything is read or parsed aloud. Gives
// the status to end with, or nullopt to go on (as the account, if one).
std::optional<int> refuseOrBecome(const Platform& platform, const ParsedLine& line, const VerbEntry* entry) {
  // The silent pass has put -user's last value aside; a value left out can
  // only be the last word, so it is the last -user given.
  const std::size_t userRow = static_cast<std::size_t>(optionNamed("user") - optionTable().data());
  const bool valueLeftOut = hasAny(line.missingValues, kUserOption);
  const bool userGiven = valueLeftOut || line.raw[userRow].has_value();
  const std::optional<std::string> user = valueLeftOut ? std::nullopt : line.raw[userRow];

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

// The file that apply and restore read is opened with the super-user's
// rights, before the switch to -user's account, so that a layout kept where
// only the super-user may read serves every account; it is read after the
// switch. Only a command line the verb will run with: nothing is opened for
// one it refuses.
void openBeforeTheSwitch(const Platform& platform, ParsedLine& line, const VerbEntry* entry) {
  const std::size_t userRow = static_cast<std::size_t>(optionNamed("user") - optionTable().data());
  const Invocation& invocation = line.invocation;
  if (entry == nullptr || !entry->readsFile || !line.raw[userRow] || !line.refusal.empty() ||
      invocation.help || invocation.version ||
      line.firstOperand + 2 != static_cast<int>(line.words.size()) - 1) {
    return;
  }
  if (platform.users.realUserId() != 0 || platform.users.effectiveUserId() != 0) return;
  const std::string_view file = line.words[static_cast<std::size_t>(line.firstOperand + 1)];
  if (file != "-") line.invocation.openedFile = platform.files.openFile(file);
}

}  // namespace

int ravlinMain(const Platform& platform, int argc, char* argv[]) {
  // The verb is known only once the parser has put the options aside, and
  // whether the parser's lines are shown depends on it; the super-user's
  // refusal, too, comes before any of them.
  ParsedLine line = parseLine(argc, argv);
  const char* verbWord =
      line.firstOperand < argc ? line.words[static_cast<std::size_t>(line.firstOperand)] : nullptr;
  const VerbEntry* entry = verbWord == nullptr ? nullptr : verbOf(verbWord);
  openBeforeTheSwitch(platform, line, entry);
  if (std::optional<int> status = refuseOrBecome(platform, line, entry)) return *status;
  const bool strict = entry != nullptr && entry->checks == VerbChecks::kStrict;

  Terminal& terminal = platform.terminal;
  // A strict verb words its refusal itself; everywhere else the parser's
  // lines come as the first release printed them.
  if (!strict && !line.parserLines.empty()) terminal.writeError(line.parserLines);
  Invocation& invocation = line.invocation;
  if (invocation.version) {
    if (terminal.writeOutput("ravlin " RAVLIN_VERSION "\n")) return 0;
    terminal.writeError("ravlin: unable to write to standard output\n");
    return 1;
  }

  if (verbWord == nullptr) {
    usage_verb(terminal, "missing verb");
    return 1;
  }
  if (entry == nullptr) {
    usage_verb(terminal, "verb not recognized");
    return 1;
  }
  // add and remove stop at an option given wrongly, since -dry-run=yes, say,
  // would otherwise make the change it was meant to show.
  if (entry->checks == VerbChecks::kFirstEdit && !line.refusal.empty()) return 1;
  invocation.verb = entry->name;
  for (int a = line.firstOperand + 1; a < argc; ++a) {
    invocation.arguments.emplace_back(line.words[static_cast<std::size_t>(a)]);
  }
  parseValues(*entry, line, invocation);

  if (!strict) return entry->run(platform, invocation);
  return runLaterVerb(platform, *entry, line, invocation);
}

}  // namespace ravlin
