// The one-line messages ravlin writes on standard error (a value echoed in
// them is escaped with escapeField, base/text.h).
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "base/text.h"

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

}  // namespace ravlin
