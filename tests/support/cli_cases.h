// Command lines that the driver answers without reading or touching
// anything, with what a user must see; shared by the in-process and the
// end-to-end tests.
#pragma once

#include "tests/support/usage_texts.h"

#include <string>
#include <vector>

namespace ravlin::testing {

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  const char* err;  // standard error, exactly, after the parser's line if any
  int status;
  // The option parser's own line, when it prints one, after "PROGRAM: "
  // (glibc names the program as argv[0] has it).
  const char* parserLine = nullptr;
};

// What a run must print on standard error: the parser's line first.
inline std::string expectedError(const CliCase& c, const std::string& program) {
  std::string text;
  if (c.parserLine != nullptr) text = program + ": " + c.parserLine;
  return text + c.err;
}

inline const std::vector<CliCase>& cliCasesWithoutEdit() {
  static const std::vector<CliCase> cases = {
      {"no arguments", {}, kMissingVerbText, 1},
      {"options only", {"-help"}, kMissingVerbText, 1},
      {"several options only", {"-no-kill", "--regex", "-no-duplicate"}, kMissingVerbText, 1},
      {"unknown verb", {"frobnicate"}, kVerbNotRecognizedText, 1},
      {"verb in upper case", {"ADD", "/x"}, kVerbNotRecognizedText, 1},
      {"verb shorter than add", {"ad"}, kVerbNotRecognizedText, 1},
      {"empty verb", {""}, kVerbNotRecognizedText, 1},
      {"help", {"help"}, kUsageText, 0},
      {"help and more letters", {"helpful"}, kUsageText, 0},
      {"arguments after help ignored", {"help", "add", "/x"}, kUsageText, 0},
      {"help option after help", {"help", "-help"}, kUsageHelpText, 0},
      {"help option before help", {"-help", "help"}, kUsageHelpText, 0},
      {"two-dash help option", {"help", "--help"}, kUsageHelpText, 0},
      {"abbreviated help option", {"-h", "help"}, kUsageHelpText, 0},
      {"help option twice", {"-help", "help", "--help"}, kUsageHelpText, 0},
      {"add without item", {"add"}, kUsageAddMissingObjectText, 1},
      {"add-prefixed verb without item", {"addition"}, kUsageAddMissingObjectText, 1},
      {"add with options but no item", {"add", "-no-kill", "-no-dup"}, kUsageAddMissingObjectText, 1},
      {"add help", {"add", "-help"}, kUsageAddText, 0},
      {"add help before verb", {"-he", "add"}, kUsageAddText, 0},
      {"remove without item", {"remove"}, kUsageRemoveMissingObjectText, 1},
      {"remove-prefixed verb without item", {"removeall"}, kUsageRemoveMissingObjectText, 1},
      {"remove with options but no item",
       {"remove", "-regex", "--bundle-identifier"},
       kUsageRemoveMissingObjectText,
       1},
      {"remove help", {"remove", "--help"}, kUsageRemoveText, 0},
      {"unknown option skipped", {"-bogus", "help"}, kUsageText, 0, "unrecognized option '-bogus'\n"},
      {"unknown option without a verb", {"-bogus"}, kMissingVerbText, 1, "unrecognized option '-bogus'\n"},
      {"ambiguous abbreviation skipped",
       {"-no", "help"},
       kUsageText,
       0,
       "option '-no' is ambiguous; possibilities: '-no-kill' '-no-duplicate'\n"},
      {"option with argument refused",
       {"-help=yes", "help"},
       kUsageText,
       0,
       "option '-help' doesn't allow an argument\n"},

      // add and remove stop at an option the parser cannot take, after its
      // line: a mistyped -dry-run or -check must not make the change.
      {"add stops at a mistyped -dry-run",
       {"add", "-dryrun", "/Applications/Calendar.app"},
       "",
       1,
       "unrecognized option '-dryrun'\n"},
      {"add stops at a mistyped -check",
       {"add", "-chek", "/Applications/Calendar.app"},
       "",
       1,
       "unrecognized option '-chek'\n"},
      {"add stops at an unknown option with a value",
       {"add", "--dryrun=yes", "/Applications/Calendar.app"},
       "",
       1,
       "unrecognized option '--dryrun=yes'\n"},
      {"add stops at an ambiguous option",
       {"add", "-no", "/Applications/Calendar.app"},
       "",
       1,
       "option '-no' is ambiguous; possibilities: '-no-kill' '-no-duplicate'\n"},
      {"add stops at an option without its value",
       {"add", "/Applications/Calendar.app", "-pos"},
       "",
       1,
       "option '-position' requires an argument\n"},
      {"add stops without its item too", {"add", "-frob"}, "", 1, "unrecognized option '-frob'\n"},
      {"an add-prefixed verb stops alike",
       {"additem", "-dryrun", "/x"},
       "",
       1,
       "unrecognized option '-dryrun'\n"},
      {"remove stops at a mistyped -dry-run",
       {"remove", "-dryrun", "Calendar"},
       "",
       1,
       "unrecognized option '-dryrun'\n"},
      {"remove stops at an option before the verb",
       {"-chek", "remove", "Calendar"},
       "",
       1,
       "unrecognized option '-chek'\n"},
      {"remove stops at an ambiguous option",
       {"remove", "-v", "Calendar"},
       "",
       1,
       "option '-v' is ambiguous; possibilities: '-view' '-version'\n"},
      {"remove stops at an option without its value",
       {"remove", "Calendar", "--json", "-section"},
       "",
       1,
       "option '-section' requires an argument\n"},
      {"remove stops before its help", {"remove", "-frob", "-help"}, "", 1, "unrecognized option '-frob'\n"},

      // A later verb is known by its whole name alone.
      {"list by a longer word", {"listing"}, kVerbNotRecognizedText, 1},
      {"apply by a longer word", {"apply-check", "layout.json"}, kVerbNotRecognizedText, 1},
      {"spacer by a longer word", {"spacers"}, kVerbNotRecognizedText, 1},
      {"set by a longer word", {"settings", "-label", "X", "Mail"}, kVerbNotRecognizedText, 1},
      {"find by a longer word", {"finder", "Mail"}, kVerbNotRecognizedText, 1},
      {"move by a longer word", {"movement", "-position", "1", "Mail"}, kVerbNotRecognizedText, 1},
      {"link by a longer word", {"linked", "https://example.com"}, kVerbNotRecognizedText, 1},
      {"save by a longer word", {"saved", "x.plist"}, kVerbNotRecognizedText, 1},
      {"restore by a longer word", {"restored", "x.plist"}, kVerbNotRecognizedText, 1},
      {"export by a longer word", {"exports"}, kVerbNotRecognizedText, 1},
      {"a later verb by its beginning", {"lis"}, kVerbNotRecognizedText, 1},

      // A later verb takes no more arguments than its usage names.
      {"list with an argument", {"list", "extra"}, "ravlin: list: unexpected argument \"extra\"\n", 1},
      {"export with an argument", {"export", "extra"}, "ravlin: export: unexpected argument \"extra\"\n", 1},
      {"find with two", {"find", "A", "B"}, "ravlin: find: unexpected argument \"B\"\n", 2},
      {"move with two", {"move", "-position", "1", "A", "B"}, "ravlin: move: unexpected argument \"B\"\n", 1},
      {"spacer with two",
       {"spacer", "small", "flexible"},
       "ravlin: spacer: unexpected argument \"flexible\"\n",
       1},
      {"link with two",
       {"link", "https://example.com", "https://example.org"},
       "ravlin: link: unexpected argument \"https://example.org\"\n",
       1},
      {"save with two", {"save", "a.plist", "b.plist"}, "ravlin: save: unexpected argument \"b.plist\"\n", 1},
      {"restore with two",
       {"restore", "a.plist", "b.plist"},
       "ravlin: restore: unexpected argument \"b.plist\"\n",
       1},
      {"apply with two", {"apply", "a.json", "b.json"}, "ravlin: apply: unexpected argument \"b.json\"\n", 1},
      {"set with two", {"set", "-label", "X", "A", "B"}, "ravlin: set: unexpected argument \"B\"\n", 1},
      {"the first extra one is named, escaped",
       {"list", "a\tb", "c"},
       "ravlin: list: unexpected argument \"a\\tb\"\n",
       1},
      {"an extra argument before a bad value",
       {"set", "-view", "grod", "A", "B"},
       "ravlin: set: unexpected argument \"B\"\n",
       1},

      // A later verb words an option left without its value, or a flag
      // given one, itself.
      {"spacer without its position",
       {"spacer", "-position"},
       "ravlin: spacer: option \"-position\" needs a value\n",
       1},
      {"as written, abbreviated", {"spacer", "--pos"}, "ravlin: spacer: option \"--pos\" needs a value\n", 1},
      {"find without its kind",
       {"find", "Mail", "-kind"},
       "ravlin: find: option \"-kind\" needs a value\n",
       2},
      {"move without its position",
       {"move", "Mail", "-position"},
       "ravlin: move: option \"-position\" needs a value\n",
       1},
      {"link without its label",
       {"link", "https://example.com", "-label"},
       "ravlin: link: option \"-label\" needs a value\n",
       1},
      {"set without its label",
       {"set", "Mail", "-label"},
       "ravlin: set: option \"-label\" needs a value\n",
       1},
      {"restore without its wait",
       {"restore", "x.plist", "-wait"},
       "ravlin: restore: option \"-wait\" needs a value\n",
       1},
      {"apply without its wait",
       {"apply", "x.json", "-wait"},
       "ravlin: apply: option \"-wait\" needs a value\n",
       1},
      {"an option the verb does not use, without its value",
       {"list", "-wait"},
       "ravlin: list: option \"-wait\" needs a value\n",
       1},
      {"save with a flag given a value",
       {"save", "--dry-run=yes", "x.plist"},
       "ravlin: save: option \"--dry-run\" takes no value\n",
       1},
      {"export with a flag given a value",
       {"export", "-json=yes"},
       "ravlin: export: option \"-json\" takes no value\n",
       1},
      {"find with a flag given a value",
       {"find", "-regex=1", "Mail"},
       "ravlin: find: option \"-regex\" takes no value\n",
       2},
      {"a later verb stops at an unknown option",
       {"list", "-bogus"},
       "ravlin: list: unknown option \"-bogus\"\n",
       1},
      {"a later verb stops at a flag given a value",
       {"--json=1", "list"},
       "ravlin: list: option \"--json\" takes no value\n",
       1},
      {"find stops at an ambiguous option with its error status",
       {"find", "-no", "Editor"},
       "ravlin: find: ambiguous option \"-no\"\n",
       2},
  };
  return cases;
}

}  // namespace ravlin::testing
