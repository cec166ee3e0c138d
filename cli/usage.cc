#include "cli/usage.h"

#include <string>

namespace ravlin {

namespace {

// Ends with a newline of its own, because usage_verb appends it last and adds nothing after it.
constexpr std::string_view kShortUsage = R"(Usage: ravlin <verb> <options>
<verb> is one of the following:
help
add
remove
)";

// Names help, add and remove only; the later verbs are described in their own texts. The newline
// before the closing parenthesis and the one from printLine together leave a blank line at the
// end.
constexpr std::string_view kUsage = R"(Usage: ravlin <verb> <options>
<verb> is one of the following:
help
add
remove

Usage: ravli add [options] <path>
       ravli add -help

Usage: ravli remove [options] <path|name>
       ravli remove -help
)";

// An ordinary literal, unlike its neighbours: in a raw string the two \t would be printed as
// written instead of as tabs.
constexpr std::string_view kUsageHelp = "help\t\tdisplay more detailed help";

// The reason and the short usage in one text, so they go out in a single write. It has no final
// newline, since printLine supplies it.
constexpr std::string_view kUsageRemoveMissingObject = R"(ravlin: remove: missing <path>
Usage: ravli remove [options] <path|name>
       ravli remove -help)";

// Closes with its own newline, so the help for remove ends in a blank line, while the help for add
// does not.
constexpr std::string_view kUsageRemove = R"(ravlin remove: remove item(s) from the Dock
Usage: ravli remove <path|name>
Common options:
   -no-kill             Do not kill and relaunch the Dock
   -bundle-identifier   Look for items with a bundle-identifier identical to name
   -regex               Evaluate path|name as a regular expression
)";

constexpr std::string_view kUsageAddMissingObject = R"(ravlin: add: missing <path>
Usage: ravli add [options] <path>
       ravli add -help)";

// The text stops right after the last option; a newline added here would change the output by a
// blank line.
constexpr std::string_view kUsageAdd = R"(ravlin add: add item to the Dock
Usage: ravli add <path>
Common options:
   -no-kill             Do not kill and relaunch the Dock
   -no-duplicate        Remove existing application items with the same bundle-identifier)";

// The order of the fields is also that of a dry-run line after its marker, and the tests compare
// the two directly, so both must change together.
constexpr std::string_view kUsageList = R"(ravlin list: show the tiles of the Dock
Usage: ravlin list [-json]
Prints one line per tile, applications first:
SECTION, POSITION, KIND, LABEL and LOCATION, separated by tabs.
   -json                Print one JSON array of objects instead)";

// Status 1 is taken by "no match", so errors need 2; find's row in the verb table ends in 2 where
// the other verbs have 1.
constexpr std::string_view kUsageFind = R"(ravlin find: show the tiles that remove would remove
Usage: ravlin find [options] <path|name>
Exits 0 when a tile matched, 1 when none did, 2 on an error.
   -bundle-identifier   Look for items with a bundle-identifier identical to name
   -regex               Evaluate path|name as a regular expression
   -kind KIND           Only tiles of that kind (file, directory, url, spacer, ...; any)
   -section apps|others Only that section
   -at N                Only the tile at position N of -section's section
   -json                Print one JSON array of objects instead of lines
With -kind or -at, path|name may be left out: every tile they select.)";

// -position stands outside the brackets because move cannot run without it; the verb table marks
// it as required.
constexpr std::string_view kUsageMove = R"(ravlin move: move tiles within their section of the Dock
Usage: ravlin move [options] -position POS <path|name>
POS is beginning, end, a position from 1, after:LABEL or before:LABEL.
   -bundle-identifier   Look for items with a bundle-identifier identical to name
   -regex               Evaluate path|name as a regular expression
   -kind KIND           Only tiles of that kind (file, directory, url, spacer, ...; any)
   -section apps|others Only that section
   -at N                Only the tile at position N of -section's section
   -no-kill             Do not kill and relaunch the Dock
   -dry-run             Show the change without making it
   -check               Change nothing; exit 2 if something would change, 0 if not
   -wait SECONDS        Wait that long for the Dock's preferences to be ready)";

// The word in parentheses is the default, here the applications, which runSpacerVerb fills in; a
// kind left out means normal. A change to either default has to be made in both places.
constexpr std::string_view kUsageSpacer = R"(ravlin spacer: add a spacer tile to the Dock
Usage: ravlin spacer [normal|small|flexible] [options]
   -section apps|others Where the spacer goes (apps)
   -position POS        beginning, end, a position from 1, after:LABEL or before:LABEL
   -no-kill             Do not kill and relaunch the Dock
   -dry-run             Show the change without making it
   -check               Change nothing; exit 2 if something would change, 0 if not
   -wait SECONDS        Wait that long for the Dock's preferences to be ready)";

// Both defaults in parentheses come from runLinkVerb: the URL serves as the label, and the link
// goes among the others.
constexpr std::string_view kUsageLink = R"(ravlin link: add a web link tile to the Dock
Usage: ravlin link [options] <url>
   -label TEXT          The tile's label (the URL)
   -section apps|others Where the link goes (others)
   -position POS        beginning, end, a position from 1, after:LABEL or before:LABEL
   -no-kill             Do not kill and relaunch the Dock
   -dry-run             Show the change without making it
   -check               Change nothing; exit 2 if something would change, 0 if not
   -wait SECONDS        Wait that long for the Dock's preferences to be ready)";

// There is no -wait or -no-kill here: save only reads the Dock, and its row in the verb table
// takes no wait option.
constexpr std::string_view kUsageSave = R"(ravlin save: save the Dock's tiles to a file
Usage: ravlin save [options] <file>
Writes both sections as a property list; - is standard output.
   -dry-run, -check     Make every check and write nothing)";

// Fed with the output of an unaltered save, restore finds nothing to change and -check gives 0.
constexpr std::string_view kUsageRestore = R"(ravlin restore: put back the tiles a save wrote
Usage: ravlin restore [options] <file>
Reads a saved property list, or a copy of the Dock's preferences; - is standard input.
   -no-kill             Do not kill and relaunch the Dock
   -dry-run             Show the change without making it
   -check               Change nothing; exit 2 if something would change, 0 if not
   -wait SECONDS        Wait that long for the Dock's preferences to be ready)";

// "Does nothing" covers the preferences as well: a layout equal to the Dock is not written again,
// which the tests check.
constexpr std::string_view kUsageApply = R"(ravlin apply: bring the Dock to a described layout
Usage: ravlin apply [options] <file>
Reads a layout in JSON or as a property list; - is standard input.
Does nothing when the Dock already matches it.
   -no-kill             Do not kill and relaunch the Dock
   -dry-run             Show the change without making it
   -check               Change nothing; exit 2 if something would change, 0 if not
   -wait SECONDS        Wait that long for the Dock's preferences to be ready)";

// The path or name is in brackets because the other selection options can stand in for it. At
// least one of label, view, display and sort must be given, or runSetVerb refuses the run.
constexpr std::string_view kUsageSet = R"(ravlin set: change the label or folder options of tiles in the Dock
Usage: ravlin set [options] [<path|name>]
Selects tiles as find does, then sets what is given:
   -label TEXT          The label (a link's "label", any other tile's "file-label")
   -view auto|fan|grid|list
   -display stack|folder
   -sort name|added|modified|created|kind
                        A folder's options (directory tiles only)
   -bundle-identifier   Look for items with a bundle-identifier identical to name
   -regex               Evaluate path|name as a regular expression
   -kind KIND           Only tiles of that kind (file, directory, url, spacer, ...; any)
   -section apps|others Only that section
   -at N                Only the tile at position N of -section's section
   -no-kill             Do not kill and relaunch the Dock
   -dry-run             Show the change without making it
   -check               Change nothing; exit 2 if something would change, 0 if not
   -wait SECONDS        Wait that long for the Dock's preferences to be ready)";

// The verb table gives export no options and no argument, so the usage line shows the bare verb.
constexpr std::string_view kUsageExport = R"(ravlin export: print the Dock as a layout that apply takes
Usage: ravlin export
Prints one JSON object: "apps", "others" and the known "settings".
A tile that a layout cannot describe is left out with a message, and the
exit status is 1.)";

// Each text goes out as one write, followed by its newline.
void printLine(Terminal& terminal, std::string_view text) {
  // The text is a view of a constant, so it is copied to make room for the newline; a second write
  // for the newline could let other output in between.
  std::string line(text);
  line += '\n';
  terminal.writeError(line);
}

}  // namespace

void usage(Terminal& terminal) {
  printLine(terminal, kUsage);
}

// Joins the reason, a newline and the short usage in one string before writing. It does not go
// through printLine, as kShortUsage already ends its last line.
void usage_verb(Terminal& terminal, std::string_view reason) {
  std::string text = "ravli: ";
  text += reason;
  text += '\n';
  text += kShortUsage;
  terminal.writeError(text);
}

void usage_help(Terminal& terminal) {
  printLine(terminal, kUsageHelp);
}

std::string usageAddText() {
  return std::string(kUsageAdd) + '\n';
}

std::string usageRemoveText() {
  return std::string(kUsageRemove) + '\n';
}

// The table holds this function by pointer, as it does the help of the other verbs, so they must
// all keep the same signature.
void usage_add(Terminal& terminal) {
  printLine(terminal, kUsageAdd);
}

// Separate from usage_add: it states the missing path and gives two usage lines instead of the
// list of options.
void usage_add_missing_object(Terminal& terminal) {
  printLine(terminal, kUsageAddMissingObject);
}

void usage_remove(Terminal& terminal) {
  printLine(terminal, kUsageRemove);
}

void usage_remove_missing_object(Terminal& terminal) {
  printLine(terminal, kUsageRemoveMissingObject);
}

void usage_list(Terminal& terminal) {
  printLine(terminal, kUsageList);
}

void usage_find(Terminal& terminal) {
  printLine(terminal, kUsageFind);
}

void usage_move(Terminal& terminal) {
  printLine(terminal, kUsageMove);
}

void usage_spacer(Terminal& terminal) {
  printLine(terminal, kUsageSpacer);
}

void usage_link(Terminal& terminal) {
  printLine(terminal, kUsageLink);
}

void usage_save(Terminal& terminal) {
  printLine(terminal, kUsageSave);
}

void usage_restore(Terminal& terminal) {
  printLine(terminal, kUsageRestore);
}

void usage_apply(Terminal& terminal) {
  printLine(terminal, kUsageApply);
}

void usage_set(Terminal& terminal) {
  printLine(terminal, kUsageSet);
}

void usage_export(Terminal& terminal) {
  printLine(terminal, kUsageExport);
}

}  // namespace ravlin
