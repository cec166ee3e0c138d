// The one-line messages ravlin writes on standard error (a value echoed in
// them is escaped with escapeField, base/text.h).
#pragma once

#include "base/status.h"
#include "base/text.h"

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

// The one line for a read of the stored Dock that failed:
// "ravlin: VERB: unable to read the Dock preferences", without its newline.
// reason is the store's failure ("FILE: REASON"); the line users see does
// not carry it, since scripts have matched that line word for word from the
// first, so it ends here, where every such read is answered.
Status unreadableDockPreferences(std::string_view verb, const Status& reason);

// The same for a write of the Dock's values that failed:
// "ravlin: unable to write the Dock preferences", with no verb, as the first
// release wrote it.
Status unwritableDockPreferences(const Status& reason);

// "apps" or "others" for a section's stored key; the key itself for any other.
std::string_view sectionDisplayName(std::string_view key);

}  // namespace ravlin
