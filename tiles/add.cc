// PLACEHOLDER: replaced by the add edit.
#include "tiles/rv_utility.h"

namespace ravlin {
bool RVUtility::addTileWithItemAtPath(const Platform&, const ItemString&, unsigned) {
  return false;
}
bool RVUtility::addTileToSection(const Platform&, const ItemString&, const ItemString&, unsigned) {
  return false;
}
}  // namespace ravlin
