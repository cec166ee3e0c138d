// The refusals that add and remove make of their argument before anything
// is read, in the first release's order and texts. Each gives the text to
// print as its failure's message (empty for a refusal that prints nothing);
// the caller prints it.
#pragma once

#include "dock/tile.h"
#include "plist/status.h"

namespace ravlin {

// add's: with -bundle-identifier add's usage, nothing for an absent path,
// "ravlin: add: absolute file or folder path" for a relative one.
Status addRefusal(const ItemString& path, unsigned options);

// remove's: -no-duplicate gives remove's usage; an absent item ends the run
// with nothing printed.
Status removeRefusal(const ItemString& item, unsigned options);

}  // namespace ravlin
