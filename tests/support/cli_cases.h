// Command lines that the driver answers without an edit, with what a user
// must see; shared by the in-process and the end-to-end tests.
#pragma once

#include "tests/support/usage_texts.h"

#include <string>
#include <vector>

namespace ravlin::testing {

// Pairs command lines with the exact standard error and exit status they must give, as one
// constant table that a test can walk row by row. A row's args hold only what follows the
// program's name. Rows are filled by position, so the order of the fields is part of the table's
// form: a field put in the middle would shift the values of each row. There is no field for
// standard output.
struct CliCase {
  const char* name;
  std::vector<std::string> args;
  const char* err;  // standard error, exactly (after any parser diagnostic)
  int status;
  // Comes last and defaults to null so that rows without a diagnostic can leave it out. Unlike the
  // messages spelled out in err, these texts carry neither the "ravlin: " prefix nor a newline, so
  // they cannot simply be joined to err.
  const char* parserDiagnostic = nullptr;  // the option parser's own line, when it prints one
};

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Being inline, the function has one table however many sources include it.
inline const std::vector<CliCase>& cliCasesWithoutEdit() {
  // What a bad option does depends on the verb. With help or remove it is reported in
  // parserDiagnostic, skipped, and the verb goes on: "-no help" still ends with the usage text and
  // status 0. With list or find it ends the command and the message is err itself: "find -no
  // Editor" gives status 2, "list -bogus" status 1.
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
      {"unknown option skipped", {"-bogus", "help"}, kUsageText, 0, "unrecognized option '-bogus'"},
      {"unknown option after verb skipped",
       {"remove", "-frob"},
       kUsageRemoveMissingObjectText,
       1,
       "unrecognized option '-frob'"},
      {"ambiguous abbreviation skipped", {"-no", "help"}, kUsageText, 0, "option '-no' is ambiguous"},
      {"option with argument refused",
       {"-help=yes", "help"},
       kUsageText,
       0,
       "option '-help' doesn't allow an argument"},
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
