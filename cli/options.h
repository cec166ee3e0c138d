// The options table: every option ravlin knows, once — its name, whether it
// takes a value, how that value is checked and where it lands in the
// Invocation. The driver builds the parser's option array from it and loops
// over it; which verbs check a value option is said by the verb table.
#pragma once

#include "cli/invocation.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ravlin {

struct OptionRow {
  enum class Kind { kFlag, kValue };

  const char* name;
  Kind kind;
  // kValue: the ValueOption bit that VerbEntry::takes and ::needs name it by.
  unsigned bit;
  // kFlag: records the flag.
  void (*set)(Invocation& invocation);
  // kValue: parses text into the invocation; false when the text is not a
  // value the option takes.
  bool (*store)(std::string_view text, Invocation& invocation);
  // kValue: whether the invocation holds a value for it.
  bool (*given)(const Invocation& invocation);
};

// In the order the parser is given them: the first release's options first,
// so that its own messages about them keep their order; the value options in
// the order their values are checked.
std::span<const OptionRow> optionTable();

// The row named exactly name; nullptr when there is none.
const OptionRow* optionNamed(std::string_view name);

// The rows whose name begins with prefix, as the parser matches an
// abbreviation: an exact name counts once and alone.
std::size_t optionsMatching(std::string_view prefix);

}  // namespace ravlin
