/*
 * Checks the known settings from three sides: values given straight to settingFault, the keys and
 * order of the table itself, and whole layouts read by readLayout. The rows are data; a loop looks
 * up the key or reads the layout and compares the full text of the fault, where an empty text
 * means the value was taken. The last test expects the same faults with the setting's name put in
 * front, so a change of wording has to be made in both lists.
 */
#include "layout/known_settings.h"

#include "layout/layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ravlin {
namespace {

using plist::Value;

Value real(double v) {
  return Value(plist::Real{v, false});
}

// Where a rule has limits the rows stand on both sides of them: 16 and 15.9, 128.0 and 129, 7 and
// 8, 14.0 and 15. The modifier 1 << 40 has only zeros in its low 32 bits, so a check that narrowed
// it to 32 bits would see 0 and take it.
TEST(KnownSettings, EachRuleTakesItsValuesAndRefusesTheRest) {
  static const struct {
    const char* name;
    const char* key;
    Value value;
    const char* fault;  // empty when taken
  } cases[] = {
      {"a boolean", "autohide", Value::boolean(false), ""},
      {"an integer for a boolean", "autohide", Value::integer(1), "must be true or false"},
      {"a string for a boolean", "static-only", Value("true"), "must be true or false"},
      {"zero delay", "autohide-delay", Value::integer(0), ""},
      {"a fraction of delay", "autohide-delay", real(0.25), ""},
      {"a negative delay", "autohide-delay", real(-0.5), "must be a number, at least 0"},
      {"a delay as a string", "autohide-time-modifier", Value("0"), "must be a number, at least 0"},
      {"the smallest tile", "tilesize", Value::integer(16), ""},
      {"the largest tile, a real", "largesize", real(128.0), ""},
      {"a fraction of a tile size", "tilesize", real(74.6875), ""},
      {"a tile too small", "tilesize", real(15.9), "must be a number from 16 to 128"},
      {"a tile too large", "largesize", Value::integer(129), "must be a number from 16 to 128"},
      {"a tile size as a word", "tilesize", Value("big"), "must be a number from 16 to 128"},
      {"an unsigned tile size", "tilesize", Value(plist::Integer::fromUnsigned(UINT64_MAX)),
       "must be a number from 16 to 128"},
      {"an orientation", "orientation", Value("left"), ""},
      {"another orientation", "orientation", Value("top"), "must be \"bottom\", \"left\" or \"right\""},
      {"an orientation in capitals", "orientation", Value("Left"),
       "must be \"bottom\", \"left\" or \"right\""},
      {"an effect", "mineffect", Value("suck"), ""},
      {"another effect", "mineffect", Value("fade"), "must be \"genie\", \"scale\" or \"suck\""},
      {"the first corner action", "wvous-tl-corner", Value::integer(0), ""},
      {"the last of the low actions", "wvous-tr-corner", Value::integer(7), ""},
      {"a gap in the actions", "wvous-bl-corner", Value::integer(8),
       "must be a whole number: 0 to 7, or 10 to 14"},
      {"an action as a whole real", "wvous-br-corner", real(14.0), ""},
      {"past the actions", "wvous-br-corner", Value::integer(15),
       "must be a whole number: 0 to 7, or 10 to 14"},
      {"a fraction of an action", "wvous-tl-corner", real(10.5),
       "must be a whole number: 0 to 7, or 10 to 14"},
      {"a negative action", "wvous-tl-corner", Value::integer(-1),
       "must be a whole number: 0 to 7, or 10 to 14"},
      {"no modifier", "wvous-tl-modifier", Value::integer(0), ""},
      {"the last modifier", "wvous-br-modifier", Value::integer(1048576), ""},
      {"a modifier between", "wvous-tr-modifier", Value::integer(131073),
       "must be 0, 131072, 262144, 524288 or 1048576"},
      {"a modifier beyond any", "wvous-bl-modifier", Value::integer(1LL << 40),
       "must be 0, 131072, 262144, 524288 or 1048576"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KnownSetting* setting = knownSetting(c.key);
    // Ends the test at a key the table lacks, because the next line follows the pointer.
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(settingFault(*setting, c.value), c.fault);
  }
}

TEST(KnownSettings, TheTableHoldsEachKeyOnceAndNoOther) {
  std::set<std::string> keys;
  // insert reports through second whether the key was new, so a key listed twice is named in the
  // failure.
  for (const KnownSetting& setting : knownSettings())
    EXPECT_TRUE(keys.insert(setting.key).second) << setting.key;
  // A setting added to the table or taken from it must change this number too.
  EXPECT_EQ(keys.size(), 23u);
  EXPECT_EQ(std::string(knownSettings().front().key), "autohide");
  EXPECT_EQ(std::string(knownSettings().back().key), "wvous-br-modifier");
  // "Autohide" shows that the lookup heeds case, and "persistent-apps" that a section is no
  // setting.
  for (const char* other : {"version", "persistent-apps", "Autohide", ""}) {
    EXPECT_EQ(knownSetting(other), nullptr) << other;
  }
}

// apply refuses a known setting outside the table before the Dock is read;
// a key outside the table takes what it took before.
TEST(KnownSettings, ALayoutIsCheckedAgainstTheTable) {
  // The second row puts a good tilesize before the bad autohide, so the check has to go on past a
  // setting that was taken.
  static const struct {
    const char* name;
    const char* json;
    const char* error;  // empty when read
  } cases[] = {
      {"a word for a tile size", R"({"settings": {"tilesize": "big"}})",
       "settings \"tilesize\": must be a number from 16 to 128"},
      {"a number for a boolean", R"({"settings": {"tilesize": 48, "autohide": 1}})",
       "settings \"autohide\": must be true or false"},
      {"values the table takes", R"({"settings": {"tilesize": 48, "autohide": true, "orientation": "left"}})",
       ""},
      {"a key outside the table", R"({"settings": {"version": "any"}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No row holds a path, so the home folder plays no part in the outcome.
    Result<Layout> reading = readLayout(c.json, "/Users/u");
    EXPECT_EQ(reading.message(), c.error);
    EXPECT_EQ(reading.ok(), std::string(c.error).empty());
  }
}

}  // namespace
}  // namespace ravlin
