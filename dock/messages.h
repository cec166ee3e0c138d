// The one-line messages ravlin writes on standard error, and the escape that
// keeps any value echoed in them (and every field list prints) on one line.
#pragma once

#include "plist/status.h"

#include <string>
#include <string_view>

namespace ravlin {

// "ravlin: VERB: text" and a newline, the form of every message of the
// later verbs.
std::string verbMessage(std::string_view verb, std::string_view text);

// "ravlin: missing section "KEY"" and a newline, for an edit whose section
// is absent or not an array.
std::string missingSectionMessage(std::string_view sectionKey);

// The same lines as failures, without their newline.
Status verbFailure(std::string_view verb, std::string_view text);
Status missingSection(std::string_view sectionKey);

// "apps" or "others" for a section's stored key; the key itself for any other.
std::string_view sectionDisplayName(std::string_view key);

// Backslash, tab, newline and carriage return as \\ \t \n \r, other bytes
// below 0x20 and 0x7F as \xHH, so that a field never breaks its line.
std::string escapeField(std::string_view text);

}  // namespace ravlin
