#include "cli/usage.h"

#include <string>

namespace ravlin {

namespace {

constexpr std::string_view kShortUsage = R"(Usage: ravlin <verb> <options>
<verb> is one of the following:
help
add
remove
)";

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

constexpr std::string_view kUsageHelp = "help\t\tdisplay more detailed help";

constexpr std::string_view kUsageRemoveMissingObject = R"(ravlin: remove: missing <path>
Usage: ravli remove [options] <path|name>
       ravli remove -help)";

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

constexpr std::string_view kUsageAdd = R"(ravlin add: add item to the Dock
Usage: ravli add <path>
Common options:
   -no-kill             Do not kill and relaunch the Dock
   -no-duplicate        Remove existing application items with the same bundle-identifier)";

// Each text goes out as one write, followed by its newline.
void printLine(Terminal& terminal, std::string_view text) {
  std::string line(text);
  line += '\n';
  terminal.writeError(line);
}

}  // namespace

void usage(Terminal& terminal) {
  printLine(terminal, kUsage);
}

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

void usage_add(Terminal& terminal) {
  printLine(terminal, kUsageAdd);
}

void usage_add_missing_object(Terminal& terminal) {
  printLine(terminal, kUsageAddMissingObject);
}

void usage_remove(Terminal& terminal) {
  printLine(terminal, kUsageRemove);
}

void usage_remove_missing_object(Terminal& terminal) {
  printLine(terminal, kUsageRemoveMissingObject);
}

}  // namespace ravlin
