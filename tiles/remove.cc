// PLACEHOLDER: replaced by the remove edit.
#include "tiles/rv_utility.h"

namespace ravlin {
bool RVUtility::removeTileWithItemAtPath(const Platform&, const ItemString&, unsigned) {
  return false;
}
bool RVUtility::removeTiteWithItemAtPath(const Platform&, const ItemString&, unsigned, unsigned) {
  return false;
}
}  // namespace ravlin
