/*
 * Runs saving and restoring over tables of named rows, with SCOPED_TRACE telling which row failed.
 * Saved bytes are parsed back and compared by format and value, so the tests do not depend on the
 * exact text written. Restored sections are compared in order, and each refused input must give
 * the same message.
 */
#include "layout/saved_dock.h"

#include "dock/constants.h"
#include "plist/codec.h"
#include "tests/support/sample_dock.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <string>

namespace ravlin {
namespace {

using plist::Value;
using testing::dict;
using testing::fileTile;

constexpr const char* kApps = kPersistentAppsSection;
constexpr const char* kOthers = kPersistentOthersSection;

TEST(SavedDockBytes, HoldsBothSectionsAsStoredInXmlWhenItCan) {
  const Value mail = fileTile("Mail", "/Applications/Mail.app");
  // XML 1.0 has no way to hold the control character 7, even escaped, so this label forces the
  // binary format.
  const Value controlLabel = fileTile("bell\x07", "/Applications/Bell.app");
  static const struct {
    const char* name;
    plist::Dictionary stored;
    std::optional<Value> saved;  // nullopt: nothing to save
    plist::Format format;
  } cases[] = {
      {"both sections, other keys left out",
       dict({{"tilesize", Value::integer(48)}, {kOthers, plist::Array{}}, {kApps, plist::Array{mail}}}),
       dict({{kApps, plist::Array{mail}}, {kOthers, plist::Array{}}}), plist::Format::kXml},
      {"a missing section is left out", dict({{kOthers, plist::Array{mail}}}),
       dict({{kOthers, plist::Array{mail}}}), plist::Format::kXml},
      {"a section that is no array, as stored", dict({{kApps, Value("odd")}}), dict({{kApps, Value("odd")}}),
       plist::Format::kXml},
      {"what XML cannot hold is written in binary", dict({{kApps, plist::Array{controlLabel}}}),
       dict({{kApps, plist::Array{controlLabel}}}), plist::Format::kBinary},
      {"neither section", dict({{"tilesize", Value::integer(48)}}), std::nullopt, plist::Format::kXml},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> bytes = savedDockBytes(c.stored);
    // Success must agree with the row having an expected value. Past this check, a successful
    // result means c.saved can be dereferenced below.
    ASSERT_EQ(bytes.ok(), c.saved.has_value());
    if (!bytes) {
      EXPECT_EQ(bytes.message(), "the Dock preferences hold no tiles");
      continue;
    }
    Result<plist::Parsed> read = plist::parse(*bytes);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->format, c.format);
    EXPECT_EQ(read->value, *c.saved);
  }
}

TEST(SavedDockChange, SetsEachSavedSectionExactly) {
  // Copies the dictionary, so that apps, others and the rows do not point into what sampleDock
  // returned.
  const plist::Dictionary dock = *testing::sampleDock(40).asDictionary();
  const Value apps = *dock.find(kApps);
  const Value others = *dock.find(kOthers);
  static const struct {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, Value>> sections;
  } cases[] = {
      {"what save wrote", *savedDockBytes(dock), {{kApps, apps}, {kOthers, others}}},
      {"a whole Dock file, in binary",
       plist::writeBinary(Value(dock)).value(),
       {{kApps, apps}, {kOthers, others}}},
      {"one section only",
       plist::writeXml(dict({{kOthers, others}, {"version", Value::integer(1)}})),
       {{kOthers, others}}},
      {"empty sections",
       plist::writeXml(dict({{kApps, plist::Array{}}, {kOthers, plist::Array{}}})),
       {{kApps, Value(plist::Array{})}, {kOthers, Value(plist::Array{})}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<DockChange> change = savedDockChange(c.bytes);
    ASSERT_TRUE(change.ok());
    // The whole Dock file and the row with "version" carry other keys; none of them may turn into
    // a setting.
    EXPECT_TRUE(change->settings.empty());
    // Must stop the test on a mismatch, since the loop indexes both lists by the expected size.
    ASSERT_EQ(change->sections.size(), c.sections.size());
    for (std::size_t i = 0; i < c.sections.size(); ++i) {
      EXPECT_EQ(change->sections[i].first, c.sections[i].first);
      // The change holds a bare array, so it is wrapped in a Value to compare with the expected
      // one.
      EXPECT_EQ(Value(change->sections[i].second), c.sections[i].second);
    }
  }
}

TEST(SavedDockChange, RefusesWhatIsNoSavedLayout) {
  const Value tile = fileTile("Mail", "/Applications/Mail.app");
  // The rows go from bytes that do not parse, through a wrong top level, to bad sections. Cutting
  // the binary file to 30 bytes loses the trailer at its end, without which its objects cannot be
  // found. The last row starts with a good section, so it fails only if the second one is checked
  // too.
  static const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no property list", "{\"apps\": []}"},
      {"a cut binary file", plist::writeBinary(dict({{kApps, plist::Array{tile}}})).value().substr(0, 30)},
      {"a top level that is no dictionary", plist::writeXml(Value(plist::Array{tile}))},
      {"neither section", plist::writeXml(dict({{"apps", plist::Array{tile}}}))},
      {"a section that is no array", plist::writeXml(dict({{kApps, tile}}))},
      {"an array holding a string", plist::writeXml(dict({{kApps, plist::Array{tile, Value("x")}}}))},
      {"one good section, one holding an array",
       plist::writeBinary(dict({{kApps, plist::Array{tile}}, {kOthers, plist::Array{Value(plist::Array{})}}}))
           .value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<DockChange> change = savedDockChange(c.bytes);
    EXPECT_FALSE(change.ok());
    EXPECT_EQ(change.message(), "not a saved Dock layout");
  }
}

}  // namespace
}  // namespace ravlin
