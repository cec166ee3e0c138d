#include "dock/tile.h"

#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ravlin {
namespace {

using plist::Value;
using testing::dict;

// Gives the enum a readable name, so that a failed comparison prints "PathComparison::kSlashEqual"
// and not a bare value. The return after the switch serves a value outside the enum.
const char* resultName(PathComparison r) {
  switch (r) {
    case PathComparison::kEqual:
      return "PathComparison::kEqual";
    case PathComparison::kSlashEqual:
      return "PathComparison::kSlashEqual";
    case PathComparison::kNotEqual:
      return "PathComparison::kNotEqual";
  }
  return "?";
}

TEST(CompareItemPaths, GivesTheSameResultBothWays) {
  // The slash rule bridges one slash only: "//" against none or against "/" is kNotEqual. "/"
  // against "" is kSlashEqual, since "" plus a slash is "/". The "Straße" row needs full case
  // folding, where "ß" equals "SS"; a comparison letter by letter would miss it. Paths aren't
  // normalized, so "/./" makes a difference.
  static const struct {
    const char* tilePath;
    const char* itemPath;
    PathComparison result;
  } cases[] = {
      {"/Applications/Editor.app", "/Applications/Editor.app", PathComparison::kEqual},
      {"/Applications/Editor.app", "/applications/EDITOR.APP", PathComparison::kEqual},
      {"/Applications/Editor.app/", "/Applications/Editor.app/", PathComparison::kEqual},
      {"/Applications/Editor.app", "/Applications/Editor.app/", PathComparison::kSlashEqual},
      {"/Volumes/Data/Projects/", "/volumes/data/projects", PathComparison::kSlashEqual},
      {"/Applications/Editor.app//", "/Applications/Editor.app", PathComparison::kNotEqual},
      {"/Applications/Editor.app//", "/Applications/Editor.app/", PathComparison::kNotEqual},
      {"/Applications/Editor.app", "/Applications/Editor", PathComparison::kNotEqual},
      {"/Applications/./Editor.app", "/Applications/Editor.app", PathComparison::kNotEqual},
      // Beyond the examples: folding beyond ASCII, and the edges of the slash rule.
      {"/Users/élodie/Straße", "/USERS/ÉLODIE/STRASSE/", PathComparison::kSlashEqual},
      {"Applications/Editor.app", "/Applications/Editor.app", PathComparison::kNotEqual},
      {"/", "", PathComparison::kSlashEqual},
      {"", "", PathComparison::kEqual},
      {"/a/", "/b", PathComparison::kNotEqual},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tilePath) + " | " + c.itemPath);
    EXPECT_STREQ(resultName(comparePaths(c.tilePath, c.itemPath)), resultName(c.result));
    // The same pair exchanged, so the slash is met on either side.
    EXPECT_STREQ(resultName(comparePaths(c.itemPath, c.tilePath)), resultName(c.result));
  }
}

TEST(ItemTileData, OnlyFileAndFolderTilesWithDataTakePart) {
  const plist::Dictionary data = dict({{"file-label", "Editor"}});
  // The refused rows each break one condition of itemTileData, so each shows that this condition
  // alone is enough to refuse. The directory row also puts its keys in the other order, which must
  // not matter.
  const struct {
    const char* name;
    Value tile;
    bool takesPart;
  } cases[] = {
      {"file tile", dict({{"tile-type", "file-tile"}, {"tile-data", data}}), true},
      {"directory tile", dict({{"tile-data", data}, {"tile-type", "directory-tile"}}), true},
      {"other letter case", dict({{"tile-type", "File-Tile"}, {"tile-data", data}}), false},
      {"spacer", dict({{"tile-type", "spacer-tile"}, {"tile-data", data}}), false},
      {"no tile-type", dict({{"tile-data", data}}), false},
      {"no tile-data", dict({{"tile-type", "file-tile"}}), false},
      {"tile-type not a string", dict({{"tile-type", Value::integer(1)}, {"tile-data", data}}), false},
      {"tile-data not a record", dict({{"tile-type", "file-tile"}, {"tile-data", "data"}}), false},
      {"tile not a record", Value("file-tile"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const plist::Dictionary* found = itemTileData(c.tile);
    EXPECT_EQ(found != nullptr, c.takesPart);
    if (found != nullptr) {
      // Compared by content: it must be the tile's own "tile-data", not just any record.
      EXPECT_EQ(*found, data);
    }
  }
}

// A url tile's URL has one reader, which list, find, apply and the saved
// layout all go through; a folder tile is the one list calls "directory".
TEST(TileRecord, ReadsTheURLAndTellsAFolderTile) {
  const plist::Dictionary location = dict({{"_CFURLString", "https://example.com/"}});
  const struct {
    const char* name;
    Value tile;
    std::optional<std::string> url;
    bool folder;
  } cases[] = {
      {"url tile", dict({{"tile-type", "url-tile"}, {"tile-data", dict({{"url", location}})}}),
       "https://example.com/", false},
      {"url not a record", dict({{"tile-type", "url-tile"}, {"tile-data", dict({{"url", "x"}})}}), {}, false},
      {"URL string not a string",
       dict({{"tile-type", "url-tile"},
             {"tile-data", dict({{"url", dict({{"_CFURLString", Value::integer(1)}})}})}}),
       {},
       false},
      {"no tile-data", dict({{"tile-type", "url-tile"}}), {}, false},
      {"tile not a record", Value("url-tile"), {}, false},
      {"folder tile", dict({{"tile-type", "directory-tile"}, {"tile-data", dict({})}}), {}, true},
      {"folder kind without its ending", dict({{"tile-type", "directory"}}), {}, true},
      {"file tile", dict({{"tile-type", "file-tile"}, {"tile-data", dict({})}}), {}, false},
      {"other letter case", dict({{"tile-type", "Directory-Tile"}}), {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const plist::String* url = tileUrl(c.tile);
    EXPECT_EQ(url == nullptr ? std::nullopt : std::optional<std::string>(url->str()), c.url);
    EXPECT_EQ(isFolderTile(c.tile), c.folder);
  }
}

TEST(TileItemPath, ReadsThePathInTheFormItsTypeNames) {
  // Ends in a slash, yet the path decoded from it is expected without one; returned as text, it
  // keeps the slash.
  const Value url = "file:///Applications/Editor.app/";
  // The type picks the reading and the look of the string does not: a URL with type 0 or 1 stays
  // text, and a plain path with type 15 is read as a URL. The 32-bit row stores 2^32 + 15 =
  // 4294967311, whose low 32 bits are 15, so it is decoded like type 15. A type of the wrong kind,
  // here the string "15", gives nullopt; it does not count as missing, which would have returned
  // the URL text.
  const struct {
    const char* name;
    plist::Dictionary tileData;
    std::optional<std::string> path;
  } cases[] = {
      {"no file-data", dict({{"file-label", "Editor"}}), std::nullopt},
      {"file-data not a record", dict({{"file-data", "/Applications/Editor.app"}}), std::nullopt},
      {"no type: the plain path", dict({{"file-data", dict({{"_CFURLString", "/Applications/Editor.app"}})}}),
       "/Applications/Editor.app"},
      {"type 15: the path the URL names",
       dict({{"file-data", dict({{"_CFURLString", url}, {"_CFURLStringType", Value::integer(15)}})}}),
       "/Applications/Editor.app"},
      {"type 15 with escapes and localhost",
       dict({{"file-data", dict({{"_CFURLString", "file://localhost/Users/u/My%20R%C3%A9sum%C3%A9.txt"},
                                 {"_CFURLStringType", Value::integer(15)}})}}),
       "/Users/u/My Résumé.txt"},
      {"type 0 with a URL: the URL text itself",
       dict({{"file-data", dict({{"_CFURLString", url}, {"_CFURLStringType", Value::integer(0)}})}}),
       "file:///Applications/Editor.app/"},
      {"another type: the string itself",
       dict({{"file-data", dict({{"_CFURLStringType", Value::integer(1)}, {"_CFURLString", url}})}}),
       "file:///Applications/Editor.app/"},
      {"the type alone decides",
       dict({{"file-data", dict({{"_CFURLString", "/Applications/Editor.app/"},
                                 {"_CFURLStringType", Value::integer(15)}})}}),
       "/Applications/Editor.app"},
      {"type 15 without a string", dict({{"file-data", dict({{"_CFURLStringType", Value::integer(15)}})}}),
       std::nullopt},
      {"type read in 32 bits",
       dict({{"file-data", dict({{"_CFURLString", url},
                                 {"_CFURLStringType", Value::integer((std::int64_t{1} << 32) + 15)}})}}),
       "/Applications/Editor.app"},
      {"type 15 with a URL that names no path",
       dict({{"file-data", dict({{"_CFURLString", "file://"}, {"_CFURLStringType", Value::integer(15)}})}}),
       std::nullopt},
      {"type 0 without a string", dict({{"file-data", dict({{"_CFURLStringType", Value::integer(0)}})}}),
       std::nullopt},
      {"type 15 with a string that is no file URL",
       dict({{"file-data",
              dict({{"_CFURLString", "http://example.com/x"}, {"_CFURLStringType", Value::integer(15)}})}}),
       std::nullopt},
      {"type 15 with a string that is no URL",
       dict({{"file-data",
              dict({{"_CFURLString", "/Users/u/My File.txt"}, {"_CFURLStringType", Value::integer(15)}})}}),
       std::nullopt},
      {"string not a string",
       dict({{"file-data",
              dict({{"_CFURLString", Value::integer(7)}, {"_CFURLStringType", Value::integer(0)}})}}),
       std::nullopt},
      {"type not an integer",
       dict({{"file-data", dict({{"_CFURLString", url}, {"_CFURLStringType", "15"}})}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The optionals are compared whole, so an empty path would not pass for nullopt.
    EXPECT_EQ(tileItemPath(c.tileData), c.path);
  }
}

// A folder's URL ends in "/"; the path it gives still names the folder with
// or without a closing slash.
TEST(TileItemPath, FolderURLMatchesThePathWithAndWithoutSlash) {
  auto path = tileItemPath(dict({{"file-data", testing::urlData("/Applications/Editor.app", true)}}));
  ASSERT_TRUE(path.has_value());
  // Whichever form the decoded path has, one of these comparisons gives kEqual and the other
  // kSlashEqual; asking only that neither is kNotEqual leaves the form open.
  EXPECT_NE(comparePaths(*path, "/Applications/Editor.app"), PathComparison::kNotEqual);
  EXPECT_NE(comparePaths(*path, "/Applications/Editor.app/"), PathComparison::kNotEqual);
}

}  // namespace
}  // namespace ravlin
