// The usage and help texts as a user sees them on standard error, written out
// by hand so that the tests do not share the tool's own copy.
#pragma once

namespace ravlin::testing {

// Holds the expected output as whole literals, none built from another, so that a test can compare
// a text in one piece. The price is repetition: the verb list stands in four of them, and a change
// to it must be made in each. Adjacent string pieces are joined with nothing between them, so
// every line carries its own newline, and blank lines, tabs and runs of spaces count as content.
// Being inline, the constants can be included by several test sources of one program.
inline constexpr const char* kShortUsageText =
    "Usage: ravlin <verb> <options>\n"
    "<verb> is one of the following:\n"
    "help\n"
    "add\n"
    "remove\n";

// The complaint comes first and the short usage text follows it unchanged.
inline constexpr const char* kMissingVerbText =
    "ravli: missing verb\n"
    "Usage: ravlin <verb> <options>\n"
    "<verb> is one of the following:\n"
    "help\n"
    "add\n"
    "remove\n";

inline constexpr const char* kVerbNotRecognizedText =
    "ravli: verb not recognized\n"
    "Usage: ravlin <verb> <options>\n"
    "<verb> is one of the following:\n"
    "help\n"
    "add\n"
    "remove\n";

// Opens with the five lines of the short usage text, then gives the add and remove forms, each
// block followed by an empty line. The last newline is that empty line, not a stray one.
inline constexpr const char* kUsageText =
    "Usage: ravlin <verb> <options>\n"
    "<verb> is one of the following:\n"
    "help\n"
    "add\n"
    "remove\n"
    "\n"
    "Usage: ravli add [options] <path>\n"
    "       ravli add -help\n"
    "\n"
    "Usage: ravli remove [options] <path|name>\n"
    "       ravli remove -help\n"
    "\n";

inline constexpr const char* kUsageHelpText = "help\t\tdisplay more detailed help\n";

inline constexpr const char* kUsageAddText =
    "ravlin add: add item to the Dock\n"
    "Usage: ravli add <path>\n"
    "Common options:\n"
    "   -no-kill             Do not kill and relaunch the Dock\n"
    "   -no-duplicate        Remove existing application items with the same bundle-identifier\n";

// After the complaint come the same two lines that stand for add in kUsageText, so the two must be
// kept in step.
inline constexpr const char* kUsageAddMissingObjectText =
    "ravlin: add: missing <path>\n"
    "Usage: ravli add [options] <path>\n"
    "       ravli add -help\n";

// Unlike the add help, this one ends with an empty line.
inline constexpr const char* kUsageRemoveText =
    "ravlin remove: remove item(s) from the Dock\n"
    "Usage: ravli remove <path|name>\n"
    "Common options:\n"
    "   -no-kill             Do not kill and relaunch the Dock\n"
    "   -bundle-identifier   Look for items with a bundle-identifier identical to name\n"
    "   -regex               Evaluate path|name as a regular expression\n"
    "\n";

inline constexpr const char* kUsageRemoveMissingObjectText =
    "ravlin: remove: missing <path>\n"
    "Usage: ravli remove [options] <path|name>\n"
    "       ravli remove -help\n";

inline constexpr const char* kSuperUserText = "ravlin: super-user not permitted for your own good\n";

inline constexpr const char* kUsageListText =
    "ravlin list: show the tiles of the Dock\n"
    "Usage: ravlin list [-json]\n"
    "Prints one line per tile, applications first:\n"
    "SECTION, POSITION, KIND, LABEL and LOCATION, separated by tabs.\n"
    "   -json                Print one JSON array of objects instead\n";

// The exit statuses differ from the usual pair: 1 means that nothing matched, and an error is 2. A
// position is counted within one section, which is why -at is described in terms of -section.
inline constexpr const char* kUsageFindText =
    "ravlin find: show the tiles that remove would remove\n"
    "Usage: ravlin find [options] <path|name>\n"
    "Exits 0 when a tile matched, 1 when none did, 2 on an error.\n"
    "   -bundle-identifier   Look for items with a bundle-identifier identical to name\n"
    "   -regex               Evaluate path|name as a regular expression\n"
    "   -kind KIND           Only tiles of that kind (file, directory, url, spacer, ...; any)\n"
    "   -section apps|others Only that section\n"
    "   -at N                Only the tile at position N of -section's section\n"
    "   -json                Print one JSON array of objects instead of lines\n"
    "With -kind or -at, path|name may be left out: every tile they select.\n";

}  // namespace ravlin::testing
