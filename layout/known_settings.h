// The top-level settings of the Dock whose values ravlin knows: what apply
// accepts for each, and the order export writes them in.
#pragma once

#include "plist/value.h"

#include <span>
#include <string>
#include <string_view>

namespace ravlin {

struct KnownSetting {
  enum class Rule {
    kBoolean,
    kNotNegative,     // a number, at least 0
    kTileSize,        // a number from 16 to 128
    kOrientation,     // "bottom", "left" or "right"
    kEffect,          // "genie", "scale" or "suck"
    kCornerAction,    // a whole number: 0 to 7, or 10 to 14
    kCornerModifier,  // a whole number: 0, 131072, 262144, 524288 or 1048576
  };
  const char* key;
  Rule rule;
};

// Every known setting, in the order export writes them.
std::span<const KnownSetting> knownSettings();

// The row for key; nullptr for a key ravlin does not know.
const KnownSetting* knownSetting(std::string_view key);

// The known key that key is a near miss of: at most two single-letter
// edits away (an insertion, a deletion, a substitution or a swap of two
// neighbours), the nearest, the table's first among equals; nullptr for a
// key that is known or near none.
const KnownSetting* nearKnownSetting(std::string_view key);

// Why value is not one the setting takes ("must be true or false"); empty
// when it is one. A whole number may be given as an integer or as a real
// without a fraction.
std::string settingFault(const KnownSetting& setting, const plist::Value& value);

}  // namespace ravlin
