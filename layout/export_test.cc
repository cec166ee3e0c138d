#include "layout/export.h"

#include "dock/new_tiles.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::dict;
using testing::fileTile;
using testing::tile;

TEST(Export, WritesEachTileAsItsEntryAndTheKnownSettingsInTheTablesOrder) {
  Value downloads = fileTile("Downloads", "/Users/u/Downloads", true);
  downloads.asDictionary()->modify("tile-data", [](Value& tileData) {
    plist::Dictionary* data = tileData.asDictionary();
    data->set("showas", Value::integer(2));
    data->set("displayas", Value::integer(1));
    data->set("arrangement", Value::integer(9));  // no word: left as stored
  });
  plist::Dictionary dock;
  dock.set("orientation", "left");
  dock.set("persistent-others",
           plist::Array{downloads, newUrlTile("https://intranet.example/", "Intranet"),
                        fileTile("", "/Users/u2/x"),
                        tile("file-tile", dict({{"file-data", testing::urlData("/Users/u2/y")}}))});
  dock.set("persistent-apps",
           plist::Array{appTile("Mail", "/Applications/Mail.app"), newSpacerTile(SpacerKind::kFlexible)});
  dock.set("mod-count", Value::integer(7));
  dock.set("tilesize", Value(plist::Real{48.0, false}));
  dock.set("autohide", Value::boolean(false));
  const ExportedLayout exported = exportLayout(dock, "/Users/u/");
  EXPECT_EQ(exported.messages, "");
  EXPECT_EQ(exported.json, R"({
  "apps": [
    {"path": "/Applications/Mail.app", "label": "Mail"},
    {"spacer": "flexible"}
  ],
  "others": [
    {"path": "~/Downloads", "label": "Downloads", "view": "grid", "display": "folder"},
    {"url": "https://intranet.example/", "label": "Intranet"},
    {"path": "/Users/u2/x"},
    {"path": "/Users/u2/y"}
  ],
  "settings": {
    "autohide": false,
    "tilesize": 48.0,
    "orientation": "left"
  }
}
)");
  const ExportedLayout nothing = exportLayout(plist::Dictionary(), "/Users/u");
  EXPECT_EQ(nothing.json, "{\n  \"settings\": {}\n}\n");
}

// A tile apply could not take back is left out with its message; the rest
// is still a layout, and always JSON.
TEST(Export, LeavesOutWhatALayoutCannotDescribe) {
  const Value good = appTile("Good", "/Applications/Good.app");
  const Value urlData =
      dict({{"_CFURLString", "https://x.example/"}, {"_CFURLStringType", Value::integer(15)}});
  static const struct {
    const char* name;
    Value tile;
  } cases[] = {
      {"a label that is no string", tile("file-tile", dict({{"file-label", Value::integer(3)},
                                                            {"file-data", testing::urlData("/A.app")}}))},
      {"a label that is not UTF-8", appTile("bad\xFF", "/Applications/B.app")},
      {"a label holding a lone surrogate", appTile("a\xED\xA0\x80z", "/Applications/B.app")},
      {"a label holding a NUL", appTile(std::string("a\0b", 3), "/Applications/B.app")},
      {"tile data that is no dictionary", dict({{"tile-data", "text"}, {"tile-type", "file-tile"}})},
      {"no path", tile("file-tile", dict({{"file-label", "NoPath"}}))},
      {"a relative path",
       tile("file-tile", dict({{"file-label", "Rel"},
                               {"file-data", dict({{"_CFURLString", "rel/path"},
                                                   {"_CFURLStringType", Value::integer(0)}})}}))},
      {"the same path as an earlier tile, in other letters", appTile("Again", "/applications/GOOD.app")},
      {"a URL that is no string",
       tile("url-tile", dict({{"label", "L"}, {"url", dict({{"_CFURLString", Value::integer(1)}})}}))},
      {"a URL without a scheme", newUrlTile("intranet.example", "L")},
      {"a link without a label", tile("url-tile", dict({{"url", urlData}}))},
      {"a link whose tile data is no dictionary",
       dict({{"tile-data", Value::integer(0)}, {"tile-type", "url-tile"}})},
      {"a kind no entry names", tile("recents-tile", dict({{"file-label", "Recent"}}))},
      {"no tile type", dict({{"tile-data", dict({{"file-label", "x"}})}})},
      {"an element that is no dictionary", Value("just text")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plist::Dictionary dock;
    dock.set("persistent-apps", plist::Array{good, c.tile, appTile("Other", "/Applications/Other.app")});
    dock.set("tilesize", Value("big"));
    const ExportedLayout exported = exportLayout(dock, "/Users/u");
    EXPECT_EQ(exported.messages,
              "ravlin: export: apps 2: cannot be described in a layout\n"
              "ravlin: export: settings \"tilesize\": cannot be described in a layout\n");
    const nlohmann::json parsed = nlohmann::json::parse(exported.json, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << exported.json;
    ASSERT_TRUE(parsed["apps"].is_array());
    ASSERT_EQ(parsed["apps"].size(), 2u);
    EXPECT_EQ(parsed["apps"][0]["label"], "Good");
    EXPECT_EQ(parsed["apps"][1]["label"], "Other");
    EXPECT_TRUE(parsed["settings"].empty());
  }
}

TEST(Export, CarriesAnyLabelAsJsonEscapes) {
  const std::string label = "line\nnext\ttab\r\x01\x7f\\\"" + std::string(100000, 'x');
  plist::Dictionary dock;
  dock.set("persistent-others", plist::Array{newUrlTile("https://intranet.example/", label)});
  const ExportedLayout exported = exportLayout(dock, "/Users/u");
  EXPECT_EQ(exported.messages, "");
  // The layout indents with spaces, so a raw tab could only come from a label that was not
  // escaped.
  EXPECT_EQ(std::count(exported.json.begin(), exported.json.end(), '\t'), 0);
  const nlohmann::json parsed = nlohmann::json::parse(exported.json, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  EXPECT_EQ(parsed["others"][0]["label"], label);
}

}  // namespace
}  // namespace ravlin
