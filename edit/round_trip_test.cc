// The law of export: on a Dock that export describes whole, applying what it
// printed changes nothing, and on an empty Dock gives the same tiles in the
// same order with the same labels.
#include "dock/constants.h"
#include "dock/new_tiles.h"
#include "edit/apply.h"
#include "edit/engine.h"
#include "layout/export.h"
#include "layout/layout.h"
#include "show/dry_run.h"
#include "tests/support/failure_line.h"
#include "tests/support/fake_platform.h"
#include "tests/support/planned_layout.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::dict;
using testing::fileTile;
using testing::labelsOf;
using testing::tile;

// Given to both exportLayout and readLayout in the first test, so that paths below the home folder
// come back as they were.
constexpr const char* kHome = "/Users/u";
constexpr const char* kApps = kPersistentAppsSection;
constexpr const char* kOthers = kPersistentOthersSection;

Value folder(const std::string& label, const std::string& path, std::optional<std::int64_t> view,
             std::optional<std::int64_t> display, std::optional<std::int64_t> sort) {
  Value made = fileTile(label, path, true);
  made.asDictionary()->modify("tile-data", [&](Value& tileData) {
    plist::Dictionary* data = tileData.asDictionary();
    if (view) data->set("showas", Value::integer(*view));
    if (display) data->set("displayas", Value::integer(*display));
    if (sort) data->set("arrangement", Value::integer(*sort));
  });
  return made;
}

struct Fixture {
  const char* name;
  plist::Dictionary dock;
};

// The full Dock has to stay first, because AnotherAccountGetsTheSameTiles takes it with front().
// That test also counts its settings, so a key added here may change the number expected there.
std::vector<Fixture> realLookingDocks() {
  plist::Dictionary full;
  full.set("version", Value::integer(1));
  // The labels hold the text that is hardest to carry through JSON: backslashes, quotes, control
  // characters and UTF-8 of two to four bytes. Two tiles share a label and differ only in path, so
  // matching by label alone would not tell them apart.
  full.set(kApps, plist::Array{appTile("Mail", "/Applications/Mail.app", "com.example.mail"),
                               newSpacerTile(SpacerKind::kNormal), newSpacerTile(SpacerKind::kSmall),
                               newSpacerTile(SpacerKind::kFlexible),
                               appTile("Back\\slash \"quoted\" /slash", "/Applications/Quoted.app"),
                               appTile("tab\there\nnewline\rreturn\x01\x1f\x7f", "/Applications/Control.app"),
                               appTile("\xE6\x97\xA5\xE6\x9C\xAC Caf\xC3\xA9 \xF0\x9F\x98\x80",
                                       "/Applications/Uni.app"),
                               appTile("Local", "/Users/u/Applications/Local.app"),
                               fileTile("Same Name", "/Applications/Same.app"),
                               fileTile("Same Name", "/Applications/Same 2.app")});
  plist::Array others;
  for (std::int64_t i = 0; i < 5; ++i) {
    // Varies the three options together: folder 0 gets 0, 0 and 1, folder 4 gets 0, 0 and 5.
    others.push_back(
        folder("Folder " + std::to_string(i), "/Users/u/Folder " + std::to_string(i), i % 4, i % 2, i + 1));
  }
  others.push_back(folder("Downloads", "/Users/u/Downloads", std::nullopt, std::nullopt, std::nullopt));
  // The view 7 and the sort 0 lie outside the values used in the loop above. They still have to
  // survive the export without a message.
  others.push_back(folder("Odd options", "/Volumes/Shared", 7, std::nullopt, 0));
  others.push_back(fileTile("notes", "/Users/u/notes.txt"));
  others.push_back(newUrlTile("https://intranet.example/", "Intranet"));
  others.push_back(newUrlTile("mailto:help@example.com", "Write to us"));
  others.push_back(newUrlTile("https://wiki.example/page#part", "https://wiki.example/page#part"));
  others.push_back(newSpacerTile(SpacerKind::kNormal));
  full.set(kOthers, std::move(others));
  full.set("tilesize", Value(plist::Real{48.0, false}));
  // 74.6875 is 74 + 11/16 and exact in binary, while the 0.1 below is not, so the pair covers both
  // an exact and a rounded number written as text.
  full.set("largesize", Value(plist::Real{74.6875, true}));
  full.set("autohide", Value::boolean(true));
  full.set("orientation", "left");
  full.set("wvous-tl-corner", Value::integer(5));
  full.set("wvous-tl-modifier", Value::integer(1048576));
  full.set("autohide-delay", Value(plist::Real{0.1, true}));
  full.set("mod-count", Value::integer(123456));

  plist::Dictionary empty;
  empty.set(kApps, plist::Array{});
  empty.set(kOthers, plist::Array{});
  plist::Dictionary onlyOthers;
  onlyOthers.set(kOthers, plist::Array{newUrlTile("https://intranet.example/", "Intranet")});
  plist::Dictionary onlyApps;
  onlyApps.set(kApps, plist::Array{newSpacerTile(SpacerKind::kSmall)});
  // A string where an array belongs: the export has to pass over it without a message, and
  // applying the layout must not replace it.
  onlyApps.set(kOthers, Value("not a section"));
  return {{"a full Dock", full},
          {"both sections empty", empty},
          {"no applications", onlyOthers},
          {"others not an array", onlyApps},
          {"nothing stored", plist::Dictionary()}};
}

// Docks of every kind of tile export describes, in random order, with
// labels drawn from text that needs escapes.
std::vector<Fixture> generatedDocks() {
  // Paired with kSizes by index, so the two lists must stay equally long and in step.
  static const char* const kNames[] = {"generated, 1 tile", "generated, 7 tiles", "generated, 60 tiles",
                                       "generated, 400 tiles"};
  static const std::size_t kSizes[] = {1, 7, 60, 400};
  // Each entry is a whole character, so joining them at random cannot split a UTF-8 sequence.
  static const std::string kLetters[] = {
      "a", "Z", " ", "\\", "\"", "\t", "\n", "\r", "\x01", "\x7f", "/", "\xC3\xA9", "\xF0\x9F\x98\x80",
      "~", "{", "}"};
  std::vector<Fixture> docks;
  // A fixed seed gives the same Docks on each run of a build, so a failure can be repeated. The
  // draws are reduced with % because the results of the standard distributions differ between
  // libraries. Each draw shifts those after it: adding one changes all the Docks that follow.
  std::mt19937 random(20260101);
  // The leading L keeps the label from being empty; 0 to 11 random pieces follow it.
  auto label = [&] {
    std::string text = "L";
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) text += kLetters[random() % std::size(kLetters)];
    return text;
  };
  // Gives nullopt about one time in three, otherwise a value from 0 to limit - 1, so maybe(6)
  // gives 0 to 5. The limit must be above zero.
  auto maybe = [&](std::int64_t limit) -> std::optional<std::int64_t> {
    if (random() % 3 == 0) return std::nullopt;
    return static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(limit));
  };
  for (std::size_t d = 0; d < std::size(kSizes); ++d) {
    plist::Array apps;
    plist::Array others;
    for (std::size_t i = 0; i < kSizes[d]; ++i) {
      // The number goes into the paths and URLs, which keeps them distinct within a Dock even
      // where random labels repeat.
      const std::string n = std::to_string(i);
      // Either section may end up empty, and with a single tile one of them does.
      plist::Array& section = random() % 2 == 0 ? apps : others;
      // Draws 4 and 5 both reach default, so about a third of the tiles are spacers.
      switch (random() % 6) {
        case 0:
          section.push_back(
              appTile(label(), "/Applications/App " + n + ".app", ("com.example.app" + n).c_str()));
          break;
        case 1:
          section.push_back(fileTile(label(), "/Users/u/Documents/file " + n + ".txt"));
          break;
        case 2:
          section.push_back(folder(label(), "/Users/u/Folder " + n, maybe(6), maybe(3), maybe(7)));
          break;
        case 3:
          section.push_back(newUrlTile("https://site" + n + ".example/path?q=" + n, label()));
          break;
        default:
          // The cast needs SpacerKind to have the values 0 to 2.
          section.push_back(newSpacerTile(static_cast<SpacerKind>(random() % 3)));
      }
    }
    plist::Dictionary dock;
    dock.set(kApps, std::move(apps));
    dock.set(kOthers, std::move(others));
    // About half of the Docks get a size, from 16 to 128; the others have no setting at all.
    if (random() % 2 == 0)
      dock.set("tilesize", Value::integer(16 + static_cast<std::int64_t>(random() % 113)));
    docks.push_back({kNames[d], std::move(dock)});
  }
  return docks;
}

TEST(ExportRoundTrip, ApplyingTheExportChangesNothing) {
  std::vector<Fixture> docks = realLookingDocks();
  for (Fixture& generated : generatedDocks()) docks.push_back(std::move(generated));
  for (const Fixture& f : docks) {
    SCOPED_TRACE(f.name);
    const ExportedLayout exported = exportLayout(f.dock, kHome);
    // A message would mean that something could not be described, and the law holds only for a
    // Dock exported whole.
    EXPECT_EQ(exported.messages, "");
    Result<Layout> reading = readLayout(exported.json, kHome);
    // Prints the JSON as well, since a generated Dock cannot be recognised from its name alone.
    ASSERT_TRUE(reading.ok()) << reading.message() << "\n" << exported.json;
    // No file system: a tile that apply would make anew fails the plan.
    testing::FakePlatform fake;
    std::string messages;
    std::optional<DockChange> change = testing::plannedLayout(fake.platform(), *reading, f.dock, messages);
    ASSERT_TRUE(change.has_value()) << messages;
    EXPECT_EQ(messages, "");
    // The plan may hold sections and settings equal to the stored ones. Those are dropped first,
    // so that whatever remains is a real difference, and describeChange prints it.
    dropUnchanged(f.dock, *change);
    EXPECT_TRUE(change->empty()) << describeChange(f.dock, *change);
  }
}

// On an account whose Dock is empty, where the items exist, the export
// gives the same tiles, in the same order, with the same labels.
TEST(ExportRoundTrip, AnotherAccountGetsTheSameTiles) {
  // Copied out of the vector, which is gone at the end of this statement.
  const plist::Dictionary source = realLookingDocks().front().dock;
  const ExportedLayout exported = exportLayout(source, kHome);
  ASSERT_EQ(exported.messages, "");
  testing::FakePlatform fake;
  // The layout was exported for /Users/u and is read for another home, so the items are registered
  // below under the targets as read, not under the source's paths.
  fake.users.home = "/Users/other";
  Result<Layout> reading = readLayout(exported.json, fake.users.home);
  ASSERT_TRUE(reading.ok()) << reading.message();
  for (const LayoutSection& section : reading->sections) {
    for (const LayoutEntry& entry : section.entries) {
      if (entry.kind == LayoutEntry::Kind::kPath) {
        // Tells folders from files by name, which works for this fixture only: "Folder 1" has no
        // dot and Mail.app is a bundle, while notes.txt is a file. A new folder with a dot in its
        // path would be registered as a file.
        const bool isFolder = entry.target.find('.') == std::string::npos || entry.target.ends_with(".app");
        fake.files.items[entry.target] = {isFolder, 1.0, true};
      }
    }
  }
  plist::Dictionary empty;
  empty.set(kApps, plist::Array{});
  empty.set(kOthers, plist::Array{});
  std::string messages;
  std::optional<DockChange> change = testing::plannedLayout(fake.platform(), *reading, empty, messages);
  ASSERT_TRUE(change.has_value()) << messages;
  // Must hold before the loop, which would otherwise pass without comparing a missing section.
  ASSERT_EQ(change->sections.size(), 2u);
  for (const auto& [key, tiles] : change->sections) {
    SCOPED_TRACE(key);
    // The keys come from the plan, and the source stores both sections as arrays, so the pointer
    // is not null here.
    const plist::Array& before = *source.findArray(key);
    EXPECT_EQ(labelsOf(tiles), labelsOf(before));
    // An assertion, because the loop below indexes before with positions taken from tiles.
    ASSERT_EQ(tiles.size(), before.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const Value* type = before[i].asDictionary()->find("tile-type");
      // Labels alone would not show a folder that came back as a file tile, so the type is
      // compared too.
      EXPECT_EQ(*tiles[i].asDictionary()->find("tile-type"), *type) << i;
    }
  }
  // The nine keys of the full Dock outside its sections, less version and mod-count, which are not
  // exported as settings.
  EXPECT_EQ(change->settings.size(), 7u);
}

}  // namespace
}  // namespace ravlin
