#include "plist/value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace ravlin::plist {
namespace {

// A record with a nested one, made afresh each time, so that what it is
// compared with never shares anything with it.
Dictionary record() {
  Dictionary inner;
  inner.append("label", Value("Editor"));
  inner.append("book", Value(Data(std::vector<std::uint8_t>{1, 2, 3})));
  Dictionary outer;
  outer.append("type", Value("file-tile"));
  outer.append("data", Value(std::move(inner)));
  outer.append("id", Value::integer(7));
  return outer;
}

std::string_view labelOf(const Dictionary& d) {
  return *d.findDictionary("data")->findString("label");
}

// Whichever side of a copy changes, in whichever way, the other keeps what
// it held.
TEST(PlistDictionaries, ACopyNeverSeesTheOtherSidesChanges) {
  static const struct {
    const char* name;
    std::function<void(Dictionary&)> change;
  } cases[] = {
      {"set of a key it has", [](Dictionary& d) { d.set("type", Value("spacer-tile")); }},
      {"set of a new key", [](Dictionary& d) { d.set("GUID", Value::integer(1)); }},
      {"append", [](Dictionary& d) { d.append("id", Value::integer(8)); }},
      {"erase", [](Dictionary& d) { EXPECT_TRUE(d.erase("type")); }},
      {"reserve, then append",
       [](Dictionary& d) {
         d.reserve(50);
         d.append("more", Value::boolean(true));
       }},
      {"through modify", [](Dictionary& d) { d.modify("id", [](Value& id) { id = Value::integer(9); }); }},
      {"in the nested record",
       [](Dictionary& d) {
         d.modify("data", [](Value& data) { data.asDictionary()->set("label", Value("Other")); });
       }},
      {"erase in the nested record",
       [](Dictionary& d) {
         d.modify("data", [](Value& data) { EXPECT_TRUE(data.asDictionary()->erase("book")); });
       }},
      {"assigned another", [](Dictionary& d) { d = Dictionary(); }},
  };
  for (const auto& c : cases) {
    for (bool changeTheCopy : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (changeTheCopy ? ", on the copy" : ", on the original"));
      Dictionary original = record();
      Dictionary copy = original;
      c.change(changeTheCopy ? copy : original);
      const Dictionary& kept = changeTheCopy ? original : copy;
      const Dictionary& changed = changeTheCopy ? copy : original;
      EXPECT_TRUE(kept == record());
      EXPECT_FALSE(changed == record());
      EXPECT_EQ(labelOf(kept), "Editor");
    }
  }
}

// A copy made while modify holds a value never sees the change, even when
// the dictionary grew meanwhile; once modify returns, copies share again.
TEST(PlistDictionaries, ACopyMadeDuringModifyIsItsOwn) {
  Dictionary original = record();
  Dictionary copy;
  EXPECT_TRUE(original.modify("data", [&](Value& data) {
    data.asDictionary()->modify("label", [&](Value& label) {
      original.reserve(64);  // the entries move; the value modify holds is data's, which does not
      copy = original;
      label = Value("Changed");
    });
  }));
  EXPECT_TRUE(copy == record());
  EXPECT_EQ(labelOf(original), "Changed");
  EXPECT_FALSE(original.modify("absent", [](Value&) { ADD_FAILURE() << "called for an absent key"; }));
  const Dictionary later = original;
  EXPECT_EQ(later.begin(), original.begin()) << "still pinned after modify returned";
  EXPECT_EQ(labelOf(later), "Changed");
}

// Copies of a large Dock's records cost no second copy of their entries,
// and what shares entries is equal at once.
TEST(PlistDictionaries, CopiesShareTheirEntriesUntilChanged) {
  Array tiles;
  for (int i = 0; i < 100; ++i) tiles.emplace_back(record());
  const Array kept = tiles;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(kept[i].asDictionary()->begin(), tiles[i].asDictionary()->begin());
  }
  tiles[5].asDictionary()->set("id", Value::integer(0));
  EXPECT_NE(kept[5].asDictionary()->begin(), tiles[5].asDictionary()->begin());
  EXPECT_EQ(kept[6].asDictionary()->begin(), tiles[6].asDictionary()->begin());
  EXPECT_EQ(*kept[5].asDictionary()->find("id"), Value::integer(7));

  Dictionary moved = std::move(*tiles[7].asDictionary());
  EXPECT_TRUE(tiles[7].asDictionary()->empty());  // NOLINT(bugprone-use-after-move): what a move leaves
  EXPECT_EQ(tiles[7].asDictionary()->begin(), tiles[7].asDictionary()->end());
  EXPECT_TRUE(moved == record());
}

}  // namespace
}  // namespace ravlin::plist
