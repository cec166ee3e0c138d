// The first release's names for the Dock edits the command line makes, each
// reporting success as a boolean: a thin façade over edit/, whose own names
// the rest of the code uses. The add and remove handlers call it for their
// edits; a dry run or a check goes to the engine directly, since its status
// says more than a boolean can.
#pragma once

#include "base/status.h"
#include "dock/constants.h"
#include "dock/tile.h"
#include "edit/add.h"
#include "edit/remove.h"
#include "platform/platform.h"

namespace ravlin {

inline constexpr ItemOptions RV_OPTION_NO_DUPLICATE = kNoDuplicateOption;
inline constexpr ItemOptions RV_OPTION_BUNDLE_IDENTIFIER = kBundleIdentifierOption;
inline constexpr ItemOptions RV_OPTION_REGEX = kRegexOption;

class RVUtility {
 public:
  RVUtility() = delete;

  // add as the first release makes it: inside the Dock bracket (none with
  // noKill), the refusals of addRefusal, printed, then the item added to the
  // section its extension picks, with the choices of add's later options.
  // False on a refusal or a failed edit, its line printed.
  static bool addTileWithItemAtPath(const Platform& platform, const ItemString& path, ItemOptions options,
                                    const AddChoices& choices, bool noKill);

  // remove as the first release makes it: inside the Dock bracket (none with
  // noKill), the refusals of removeRefusal, printed, then every tile the
  // item selects within scope removed (with everyTile, every tile the scope
  // selects). False on a refusal or a failed edit, its line printed.
  static bool removeTileWithItemAtPath(const Platform& platform, const ItemString& item, bool everyTile,
                                       ItemOptions options, const SelectionScope& scope, bool noKill);
};

// add's refusals of its argument, in the first release's order and texts:
// with -bundle-identifier add's usage, nothing for an absent path,
// "ravlin: add: absolute file or folder path" for a relative one. The text to
// print is the failure's message (empty for a refusal that prints nothing).
Status addRefusal(const ItemString& path, ItemOptions options);

// remove's: -no-duplicate gives remove's usage; an absent item ends the run
// with nothing printed.
Status removeRefusal(const ItemString& item, ItemOptions options);

}  // namespace ravlin
