// The tiles that move and set change: a selection compiled once, and the
// tiles it takes from the stored sections.
#pragma once

#include "base/status.h"
#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/selection.h"
#include "platform/platform.h"
#include "plist/value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

// The selection that move and set plan with, its pattern compiled once;
// fails with "ravlin: VERB: invalid regular expression" when a non-empty
// argument is a pattern that does not compile.
Result<std::shared_ptr<TileSelection>> compiledSelection(const Platform& platform,
                                                         std::optional<std::string> item, ItemOptions options,
                                                         SelectionScope scope, std::string_view verb);

// The tiles a change selects (selectTiles); fails with "ravlin: VERB:
// regular expression search failed" or "ravlin: VERB: no matching tile"
// when the search failed or took none.
Result<std::vector<PlacedTile>> selectedForChange(TileSelection& selection, const plist::Dictionary& stored,
                                                  std::string_view verb);

}  // namespace ravlin
