#include "plist/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// A copy made while modify holds a value never sees the change, nor one
// made inside a nested record's modify; once modify returns, copies share
// again.
TEST(PlistDictionaries, ACopyMadeDuringModifyIsItsOwn) {
  Dictionary original = record();
  Dictionary copy;
  Dictionary nestedCopy;
  EXPECT_TRUE(original.modify("data", [&](Value& data) {
    copy = original;
    data.asDictionary()->modify("label", [&](Value& label) {
      nestedCopy = original;
      label = Value("Changed");
    });
  }));
  EXPECT_TRUE(copy == record());
  EXPECT_TRUE(nestedCopy == record());
  EXPECT_EQ(labelOf(original), "Changed");
  EXPECT_FALSE(original.modify("absent", [](Value&) { ADD_FAILURE() << "called for an absent key"; }));
  const Dictionary later = original;
  EXPECT_EQ(later.begin(), original.begin()) << "still pinned after modify returned";
  EXPECT_EQ(labelOf(later), "Changed");

  // Entries that grow while held (which ends the reference modify gave)
  // stay unshared until modify returns.
  Dictionary grown;
  EXPECT_TRUE(original.modify("id", [&](Value&) {
    original.reserve(64);
    grown = original;
  }));
  EXPECT_NE(grown.begin(), original.begin());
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

// A record as plainly as it can be held: its entries in order, and those of
// the dictionary under "data", each a deep copy.
struct ModelRecord {
  using Entries = std::vector<std::pair<std::string, std::int64_t>>;
  Entries top;
  Entries data;

  static const std::int64_t* find(const Entries& entries, const std::string& key) {
    for (const auto& entry : entries) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  static void set(Entries& entries, const std::string& key, std::int64_t value) {
    for (auto& entry : entries) {
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    }
    entries.emplace_back(key, value);
  }
  static bool erase(Entries& entries, const std::string& key) {
    for (auto at = entries.begin(); at != entries.end(); ++at) {
      if (at->first == key) {
        entries.erase(at);
        return true;
      }
    }
    return false;
  }
};

// The same record as a dictionary, "data" last.
::testing::AssertionResult sameAs(const Dictionary& d, const ModelRecord& m) {
  if (d.size() != m.top.size() + 1) return ::testing::AssertionFailure() << "size " << d.size();
  const Dictionary::Entry* entry = d.begin();
  for (const auto& [key, value] : m.top) {
    if (!(entry->first == key) || !(entry->second == Value::integer(value))) {
      return ::testing::AssertionFailure() << "entry " << key;
    }
    ++entry;
  }
  const Dictionary* data = entry->first == "data" ? entry->second.asDictionary() : nullptr;
  if (data == nullptr || data->size() != m.data.size()) return ::testing::AssertionFailure() << "no data";
  const Dictionary::Entry* inner = data->begin();
  for (const auto& [key, value] : m.data) {
    if (!(inner->first == key) || !(inner->second == Value::integer(value))) {
      return ::testing::AssertionFailure() << "data entry " << key;
    }
    ++inner;
  }
  return ::testing::AssertionSuccess();
}

// Copies, changes and lookups, at random, on a few records that share their
// entries through the copies, against deep copies; a change through modify
// copies the record (before and after writing) while it holds the value,
// the step that a lost pin gets wrong. Deterministic: fixed seeds.
TEST(PlistDictionaries, AgreeWithDeepCopiesUnderRandomCopiesAndChanges) {
  static const char* const kKeys[] = {"a", "b", "c", "tile-type", "file-label"};
  constexpr std::size_t kRecords = 6;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<Dictionary> records(kRecords);
    std::vector<ModelRecord> models(kRecords);
    for (Dictionary& d : records) d.append("data", Value(Dictionary()));
    for (int step = 0; step < 300; ++step) {
      const std::size_t i = pick(kRecords);
      const std::size_t j = pick(kRecords);
      const std::string key = kKeys[pick(std::size(kKeys))];
      const auto value = static_cast<std::int64_t>(pick(1000));
      switch (pick(7)) {
        case 0:
          records[j] = records[i];
          models[j] = models[i];
          break;
        case 1:
          // Before "data", so that it stays last.
          if (ModelRecord::find(models[i].top, key) != nullptr) {
            records[i].set(key, Value::integer(value));
            ModelRecord::set(models[i].top, key, value);
          }
          break;
        case 2: {
          if (ModelRecord::find(models[i].top, key) == nullptr) {
            // A new key goes before "data": take it out and put it back.
            Dictionary data = *records[i].findDictionary("data");
            EXPECT_TRUE(records[i].erase("data"));
            records[i].append(key, Value::integer(value));
            records[i].append("data", Value(std::move(data)));
            models[i].top.emplace_back(key, value);
          }
          break;
        }
        case 3:
          EXPECT_EQ(records[i].erase(key), ModelRecord::erase(models[i].top, key));
          break;
        case 4: {
          const std::int64_t* expected = ModelRecord::find(models[i].top, key);
          const Value* found = records[i].find(key);
          ASSERT_EQ(found == nullptr, expected == nullptr);
          if (found != nullptr) {
            EXPECT_EQ(*found, Value::integer(*expected));
          }
          break;
        }
        case 5: {
          const bool present = ModelRecord::find(models[i].top, key) != nullptr;
          const std::size_t after = pick(kRecords);
          EXPECT_EQ(records[i].modify(key,
                                      [&](Value& held) {
                                        if (j != i) records[j] = records[i];
                                        held = Value::integer(value);
                                        if (after != i) records[after] = records[i];
                                      }),
                    present);
          if (present) {
            if (j != i) models[j] = models[i];
            ModelRecord::set(models[i].top, key, value);
            if (after != i) models[after] = models[i];
          }
          break;
        }
        default: {
          // In the nested record: a set, or a modify of one of its keys,
          // with copies of the whole record made while it is held.
          const std::size_t after = pick(kRecords);
          const bool nestedModify = pick(2) == 0 && ModelRecord::find(models[i].data, key) != nullptr;
          EXPECT_TRUE(records[i].modify("data", [&](Value& data) {
            if (j != i) records[j] = records[i];
            if (nestedModify) {
              EXPECT_TRUE(data.asDictionary()->modify(key, [&](Value& held) {
                if (after != i) records[after] = records[i];
                held = Value::integer(value);
              }));
            } else {
              data.asDictionary()->set(key, Value::integer(value));
            }
          }));
          if (j != i) models[j] = models[i];
          if (nestedModify && after != i) models[after] = models[i];
          ModelRecord::set(models[i].data, key, value);
          break;
        }
      }
      for (std::size_t r = 0; r < kRecords; ++r)
        ASSERT_TRUE(sameAs(records[r], models[r])) << "record " << r << ", step " << step;
    }
  }
}

}  // namespace
}  // namespace ravlin::plist
