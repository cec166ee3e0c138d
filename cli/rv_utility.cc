#include "cli/rv_utility.h"

#include "cli/usage.h"
#include "dock/constants.h"

namespace ravlin {

Status addRefusal(const ItemString& path, unsigned options) {
  if ((options & kBundleIdentifierOption) != 0) return Status::failure(usageAddText());
  if (!path) return Status::failure("");
  if (path->empty() || path->front() != '/') {
    return Status::failure("ravlin: add: absolute file or folder path\n");
  }
  return Status::success();
}

Status removeRefusal(const ItemString& item, unsigned options) {
  if ((options & kNoDuplicateOption) != 0) return Status::failure(usageRemoveText());
  if (!item) return Status::failure("");
  return Status::success();
}

}  // namespace ravlin
