// Small builders for Dock tile records in unit tests.
#pragma once

#include "dock/messages.h"
#include "dock/tile.h"
#include "platform/paths.h"
#include "plist/value.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ravlin::testing {

inline plist::Dictionary dict(std::initializer_list<std::pair<const char*, plist::Value>> entries) {
  plist::Dictionary d;
  for (const auto& [key, value] : entries) d.append(key, value);
  return d;
}

inline plist::Value tile(const char* type, plist::Dictionary tileData) {
  return dict({{"tile-data", std::move(tileData)}, {"tile-type", type}});
}

// A "file-data" record with the URL string form that recent Docks write.
inline plist::Dictionary urlData(const std::string& path, bool folder = false) {
  return dict({{"_CFURLString", paths::fileURLStringForPath(path, folder)},
               {"_CFURLStringType", plist::Value::integer(15)}});
}

inline plist::Value fileTile(const std::string& label, const std::string& path, bool folder = false) {
  return tile(folder ? "directory-tile" : "file-tile",
              dict({{"file-label", label}, {"file-data", urlData(path, folder)}}));
}

inline plist::Value appTile(const std::string& label, const std::string& path,
                            const char* identifier = nullptr) {
  plist::Dictionary data = dict({{"file-label", label}, {"file-data", urlData(path, true)}});
  if (identifier != nullptr) data.append("bundle-identifier", identifier);
  data.append("file-type", plist::Value::integer(41));
  return tile("file-tile", std::move(data));
}

// A url tile as the Dock stores one.
inline plist::Value urlTile(const std::string& label, const std::string& url) {
  return tile(
      "url-tile",
      dict({{"label", label},
            {"url", dict({{"_CFURLString", url}, {"_CFURLStringType", plist::Value::integer(15)}})}}));
}

inline plist::Value spacerTile() {
  return dict({{"tile-data", dict({{"file-label", ""}})}, {"tile-type", "spacer-tile"}});
}

// The label of each tile, "_" for an empty one (a spacer's), "?" for none:
// enough to see where tiles went.
inline std::vector<std::string> labelsOf(const plist::Array& tiles) {
  std::vector<std::string> labels;
  for (const plist::Value& t : tiles) {
    const plist::String* label = tileLabel(t);
    labels.push_back(label == nullptr ? "?" : label->empty() ? "_" : label->str());
  }
  return labels;
}

}  // namespace ravlin::testing
