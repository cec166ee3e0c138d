#include "cli/options.h"

#include "cli/verbs.h"
#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/words.h"
#include "edit/engine.h"
#include "edit/positions.h"

#include <algorithm>

namespace ravlin {

namespace {

template <bool Invocation::*Field>
void setFlag(Invocation& invocation) {
  invocation.*Field = true;
}

template <ItemOptions Bit>
void setOptionBit(Invocation& invocation) {
  invocation.options |= Bit;
}

template <auto Parse, auto Field>
bool storeValue(std::string_view text, Invocation& invocation) {
  auto parsed = Parse(text);
  // A refused text returns before the assignment, so the field keeps what it held.
  if (!parsed) return false;
  invocation.*Field = std::move(*parsed);
  return true;
}

template <auto Field>
bool hasValue(const Invocation& invocation) {
  return (invocation.*Field).has_value();
}

std::optional<std::string> parseLabel(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// A kind word ravlin does not know is still a kind: no tile has it.
std::optional<std::string> parseKind(std::string_view text) {
  return parseLabel(text);
}

// Unlike parseLabel this never refuses: an empty name is stored and counts as given.
std::optional<std::string> parseAccountName(std::string_view text) {
  return std::string(text);
}

constexpr OptionRow flag(const char* name, void (*set)(Invocation&)) {
  return {name, OptionRow::Kind::kFlag, {}, set, nullptr, nullptr};
}

template <auto Parse, auto Field>
constexpr OptionRow value(const char* name, ValueOptions bit) {
  return {name, OptionRow::Kind::kValue, bit, nullptr, storeValue<Parse, Field>, hasValue<Field>};
}

constexpr OptionRow kOptions[] = {
    flag("no-kill", setFlag<&Invocation::noKill>),
    flag("no-duplicate", setOptionBit<kNoDuplicateOption>),
    flag("bundle-identifier", setOptionBit<kBundleIdentifierOption>),
    flag("regex", setOptionBit<kRegexOption>),
    flag("help", setFlag<&Invocation::help>),
    flag("json", setFlag<&Invocation::json>),
    value<parsePosition, &Invocation::position>("position", kPositionOption),
    value<parseLabel, &Invocation::label>("label", kLabelOption),
    value<parseView, &Invocation::view>("view", kViewOption),
    value<parseDisplay, &Invocation::display>("display", kDisplayOption),
    value<parseSort, &Invocation::sort>("sort", kSortOption),
    value<parseSection, &Invocation::section>("section", kSectionOption),
    value<parseKind, &Invocation::kind>("kind", kKindOption),
    value<parseTileNumber, &Invocation::at>("at", kAtOption),
    flag("dry-run", setFlag<&Invocation::dryRun>),
    value<parseWaitSeconds, &Invocation::waitSeconds>("wait", kWaitOption),
    flag("version", setFlag<&Invocation::version>),
    flag("check", setFlag<&Invocation::check>),
    // Acted on by the driver before the parse proper, so no verb checks it.
    value<parseAccountName, &Invocation::user>("user", kUserOption),
};

}  // namespace

std::span<const OptionRow> optionTable() {
  return kOptions;
}

const OptionRow* optionNamed(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

std::size_t optionsMatching(std::string_view prefix) {
  // An exact name must not also count longer names that begin with it. Otherwise each fitting row
  // counts: "v" gives 2 (view, version), "ve" gives 1, and an empty prefix fits the whole table.
  if (optionNamed(prefix) != nullptr) return 1;
  return static_cast<std::size_t>(
      std::count_if(std::begin(kOptions), std::end(kOptions),
                    [&](const OptionRow& row) { return std::string_view(row.name).starts_with(prefix); }));
}

}  // namespace ravlin
