// The words ravlin takes for the Dock's stored values: a folder's view,
// display and sort, and the sections. A word it does not know is refused whole.
#pragma once

#include "base/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// -view auto|fan|grid|list: "showas" 0..3.
std::optional<std::int64_t> parseView(std::string_view word);
// -display stack|folder: "displayas" 0..1.
std::optional<std::int64_t> parseDisplay(std::string_view word);
// -sort name|added|modified|created|kind: "arrangement" 1..5.
std::optional<std::int64_t> parseSort(std::string_view word);

// -section apps|others: the stored section's key.
std::optional<std::string> parseSection(std::string_view word);

}  // namespace ravlin
