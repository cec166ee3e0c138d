// A Dock preferences dictionary in the likeness of real ones: file, folder and
// spacer tiles, GUIDs up to 2^32, the usual file types, file URLs (one with
// "localhost"), bookmark data, a 32-bit tile size, integers of every width,
// labels in several scripts. Header-only, for the tests and the benchmark.
#pragma once

#include "plist/value.h"

#include <cstdint>
#include <string>

namespace ravlin::testing {

// Builds a Dock whose content follows from the tile count alone, so equal counts give equal
// values. sampleTile derives one record from its index by remainders; sampleDock calls it for each
// index from 0, deals the records into two arrays and adds fixed settings. Both test i % 5 == 3,
// one to make a folder and the other to choose persistent-others, so the two must change together.
// The index must not be negative, because its remainders index the tables.
inline plist::Value sampleTile(int i) {
  using namespace plist;
  static const char* const kLabels[] = {
      "Editor", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x82\xA8\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xBF",
      "Caf\xC3\xA9", "Sys\xC2\xADtem Preferences", "Termin\xC3\xA1l"};
  static const std::int64_t kFileTypes[] = {41, 1, 169, 2, 18, 32};
  // Indexes 16, 33, 50 and so on are spacers, of alternating type because 17 is odd. This comes
  // before the folder test, so 33 is a small spacer although 33 % 5 == 3.
  if (i % 17 == 16) {
    Dictionary data;
    data.append("file-label", Value(""));
    Dictionary tile;
    tile.append("tile-data", Value(std::move(data)));
    tile.append("tile-type", Value(i % 2 == 0 ? "spacer-tile" : "small-spacer-tile"));
    return Value(std::move(tile));
  }
  const bool folder = i % 5 == 3;
  const std::string name = std::string(kLabels[i % 5]) + " " + std::to_string(i);
  Dictionary fileData;
  // Index 7 ends in App%207.app/: the escape takes just two digits, so the name is "App 7.app".
  fileData.append("_CFURLString", Value((i % 23 == 7 ? "file://localhost/Applications/App%20"
                                                     : "file:///Applications/App%20") +
                                        std::to_string(i) + (folder ? "/" : ".app/")));
  fileData.append("_CFURLStringType", Value::integer(15));
  std::vector<std::uint8_t> bookBytes(480 + static_cast<std::size_t>(i % 64));
  for (std::size_t k = 0; k < bookBytes.size(); ++k)
    bookBytes[k] = static_cast<std::uint8_t>((k * 31 + static_cast<std::size_t>(i)) & 0xFF);
  Data book(std::move(bookBytes));
  Dictionary data;
  data.append("file-label", Value(name));
  data.append("file-data", Value(std::move(fileData)));
  data.append("file-type", Value::integer(folder ? 2 : kFileTypes[i % 6]));
  data.append("file-mod-date", Value::integer(3600000000LL + i));
  data.append("parent-mod-date", Value::integer(i % 3 == 0 ? 70000 + i : 3700000000LL + i));
  data.append("book", Value(std::move(book)));
  if (!folder) {
    data.append("bundle-identifier", Value("com.example.app" + std::to_string(i)));
    data.append("dock-extra", Value::boolean(i % 7 == 0));
    data.append("is-beta", Value::boolean(false));
  } else {
    data.append("arrangement", Value::integer(1));
    data.append("displayas", Value::integer(0));
    data.append("showas", Value::integer(3));
    data.append("preferreditemsize", Value::integer(-1));
  }
  Dictionary tile;
  // The product and its remainder are taken before the subtractions, in 64 bits: 0 gives
  // 4294967295 and 1 gives 4294959376. 7919 is odd, so no two indexes share a GUID.
  tile.append("GUID", Value(Integer::fromSigned(4294967296LL - 1 - i * 7919LL % 4294967296LL)));
  tile.append("tile-data", Value(std::move(data)));
  tile.append("tile-type", Value(folder ? "directory-tile" : "file-tile"));
  return Value(std::move(tile));
}

// tiles split between the two sections, four applications to one other.
inline plist::Value sampleDock(int tiles) {
  using namespace plist;
  Array apps;
  Array others;
  // The conditional yields the array itself, not a copy. Of 20 tiles, 3, 8, 13 and 18 go to
  // others.
  for (int i = 0; i < tiles; ++i) (i % 5 == 3 ? others : apps).push_back(sampleTile(i));
  Dictionary dock;
  dock.append("version", Value::integer(1));
  dock.append("mod-count", Value::integer(123456));
  dock.append("tilesize", Value(Real{48.0, true}));
  dock.append("largesize", Value(Real{74.6875, true}));
  dock.append("persistent-apps", Value(std::move(apps)));
  dock.append("persistent-others", Value(std::move(others)));
  dock.append("recent-apps", Value(Array()));
  dock.append("autohide", Value::boolean(true));
  dock.append("orientation", Value("bottom"));
  // A 32-bit float would lose the fraction: near this size its neighbours are 64 apart.
  dock.append("last-messagetrace-stamp", Value(Real{693334523.30891, false}));
  dock.append("lastShowIndicatorTime", Value(Date{693334523.0}));
  dock.append("loc", Value("ja_JP:JP"));
  dock.append("trash-full", Value::boolean(false));
  return Value(std::move(dock));
}

}  // namespace ravlin::testing
