// What a dry run prints of a change, and stored values as JSON text.
#pragma once

#include "dock/change.h"
#include "plist/value.h"

#include <string>

namespace ravlin {

// The dry-run text of a change against the stored values: for each section
// that changes, every tile of the result as a list line behind "+ " (new) or
// two spaces (an equal record stood in the stored section; each stored
// record pairs with one result tile at most), then each stored tile not kept
// behind "- " at its old position; then "+ settings\tKEY\tVALUE" for each
// value set and "- settings\tKEY\tOLD" for each value replaced, values in
// JSON. Empty when nothing changes.
std::string describeChange(const plist::Dictionary& stored, const DockChange& change);

// A value as JSON text: strings in UTF-8 (bad parts replaced by U+FFFD),
// data as base64, dates as ISO 8601 text in UTC, UIDs as numbers.
std::string plistValueAsJson(const plist::Value& value);

}  // namespace ravlin
