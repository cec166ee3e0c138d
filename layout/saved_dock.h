// What save writes and restore puts back: the Dock's two sections, exactly
// as stored.
#pragma once

#include "base/status.h"
#include "dock/change.h"
#include "plist/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// The property list save writes for the Dock's stored values: a dictionary
// of "persistent-apps" and "persistent-others" as they are stored (a missing
// one left out), in XML unless a value cannot be written as XML, then
// binary. Fails with "the Dock preferences hold no tiles" when neither is
// stored, and with "unable to read the Dock preferences" when the values
// cannot be written.
Result<std::string> savedDockBytes(const plist::Dictionary& stored);

// The change restore makes from a saved file (either format): each section
// the file holds, set to the saved array. Other keys are ignored, so that a
// whole Dock preferences file serves. Fails with "not a saved Dock layout"
// when the bytes are not a property list dictionary holding at least one of
// the two sections, each an array of dictionaries.
Result<DockChange> savedDockChange(std::string_view bytes);

// saved, each of its tiles equal to a stored tile of its section (not taken
// by an earlier one) replaced by that stored record, so that a restore
// writes back what the Dock stored as it stored it: the width of its reals,
// the order of its keys.
DockChange keepingStoredRecords(DockChange saved, const plist::Dictionary& stored);

}  // namespace ravlin
