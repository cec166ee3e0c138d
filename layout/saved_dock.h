// What save writes and restore puts back: the Dock's two sections, exactly
// as stored.
#pragma once

#include "dock/change.h"
#include "plist/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// The property list save writes for the Dock's stored values: a dictionary
// of "persistent-apps" and "persistent-others" as they are stored (a missing
// one left out), in XML unless a value cannot be written as XML, then
// binary. nullopt when neither is stored; empty when stored data could not
// be read from the preferences file.
std::optional<std::string> savedDockBytes(const plist::Dictionary& stored);

// The change restore makes from a saved file (either format): each section
// the file holds, set to the saved array. Other keys are ignored, so that a
// whole Dock preferences file serves. nullopt when the bytes are not a
// property list dictionary holding at least one of the two sections, each
// an array of dictionaries.
std::optional<DockChange> savedDockChange(std::string_view bytes);

}  // namespace ravlin
