// Bundle information: values from a bundle's information property list.
#pragma once

#include "plist/value.h"

#include <optional>
#include <string_view>

namespace ravlin {

class BundleInfo {
 public:
  virtual ~BundleInfo() = default;

  // The information list's value for key of the bundle at bundlePath, owned by
  // the caller; nullopt when no bundle is there, it has no readable
  // information list, or the list has no such key. Prints nothing.
  virtual std::optional<plist::Value> infoValue(std::string_view bundlePath, std::string_view key) = 0;
};

}  // namespace ravlin
