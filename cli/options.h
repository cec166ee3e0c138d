// The options table: every option ravlin knows, once — its name, whether it
// takes a value, how that value is checked and where it lands in the
// Invocation. The driver builds the parser's option array from it and loops
// over it; which verbs check a value option is said by the verb table.
#pragma once

#include "base/flags.h"
#include "cli/invocation.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ravlin {

// The options that take a value, as bits of VerbEntry::takes and ::needs.
enum class ValueOptions : unsigned {};
template <>
inline constexpr bool kFlagSet<ValueOptions> = true;
inline constexpr ValueOptions kPositionOption{1U << 0};
inline constexpr ValueOptions kLabelOption{1U << 1};
inline constexpr ValueOptions kViewOption{1U << 2};
inline constexpr ValueOptions kDisplayOption{1U << 3};
inline constexpr ValueOptions kSortOption{1U << 4};
inline constexpr ValueOptions kSectionOption{1U << 5};
inline constexpr ValueOptions kWaitOption{1U << 6};
inline constexpr ValueOptions kKindOption{1U << 7};
inline constexpr ValueOptions kAtOption{1U << 8};
inline constexpr ValueOptions kUserOption{1U << 9};

struct OptionRow {
  enum class Kind { kFlag, kValue };

  const char* name;
  Kind kind;
  // kValue: the bit that VerbEntry::takes and ::needs name it by.
  ValueOptions bit;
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
