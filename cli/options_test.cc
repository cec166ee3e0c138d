#include "cli/options.h"

#include "cli/verbs.h"
#include "dock/constants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace ravlin {
namespace {

// Names the missing option in the failure message, so a renamed row is easy to find.
const OptionRow& row(const char* name) {
  const OptionRow* found = optionNamed(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// Each option's value as it lands in the invocation, and every kind of
// value each one refuses.
TEST(OptionTable, ParsesEveryValueOptionIntoItsField) {
  // Accepted and refused texts stand side by side to mark the limits of each parser. View, display
  // and sort take words and store numbers: "grid" becomes 2, while the text "2" is refused. Words
  // are matched with their case, so "END" and "Stack" fail. A wait needs a digit before the dot
  // but none after it: "10." is 10 and ".5" is refused, and 3600 is the largest value taken.
  static const struct {
    const char* name;
    const char* option;
    const char* text;
    bool valid;
    // Null for refused texts, since there is then no value to look at.
    bool (*holds)(const Invocation&);
  } cases[] = {
      {"position number", "position", "3", true,
       [](const Invocation& i) {
         return i.position->kind == Position::Kind::kIndex && i.position->index == 3;
       }},
      {"position past any size means the end", "position", "99999999999999999999999", true,
       [](const Invocation& i) {
         // A number too large for the index is clamped to SIZE_MAX, not refused. The same digits
         // given to wait are refused, since wait has an upper limit.
         return i.position->kind == Position::Kind::kIndex && i.position->index == SIZE_MAX;
       }},
      {"position beginning", "position", "beginning", true,
       [](const Invocation& i) { return i.position->kind == Position::Kind::kBeginning; }},
      {"position end", "position", "end", true,
       [](const Invocation& i) { return i.position->kind == Position::Kind::kEnd; }},
      {"position after a label", "position", "after:Mail", true,
       [](const Invocation& i) {
         return i.position->kind == Position::Kind::kAfter && i.position->label == "Mail";
       }},
      {"position before a label", "position", "before:a:b", true,
       [](const Invocation& i) {
         // The text splits at the first colon only, so a label may hold colons itself:
         // "before:a:b" names the label "a:b".
         return i.position->kind == Position::Kind::kBefore && i.position->label == "a:b";
       }},
      {"position 0", "position", "0", false, nullptr},
      {"position negative", "position", "-1", false, nullptr},
      {"position signed", "position", "+2", false, nullptr},
      {"position empty", "position", "", false, nullptr},
      {"position after nothing", "position", "after:", false, nullptr},
      {"position before nothing", "position", "before:", false, nullptr},
      {"position word in capitals", "position", "END", false, nullptr},
      {"position with a space", "position", " 2", false, nullptr},
      {"label", "label", "Docs\tand more", true,
       [](const Invocation& i) { return *i.label == "Docs\tand more"; }},
      {"label empty", "label", "", false, nullptr},
      {"view grid", "view", "grid", true, [](const Invocation& i) { return *i.view == 2; }},
      {"view unknown", "view", "grod", false, nullptr},
      {"view number", "view", "2", false, nullptr},
      {"display folder", "display", "folder", true, [](const Invocation& i) { return *i.display == 1; }},
      {"display unknown", "display", "Stack", false, nullptr},
      {"sort kind", "sort", "kind", true, [](const Invocation& i) { return *i.sort == 5; }},
      {"sort unknown", "sort", "size", false, nullptr},
      {"section apps", "section", "apps", true,
       [](const Invocation& i) { return *i.section == kPersistentAppsSection; }},
      {"section others", "section", "others", true,
       [](const Invocation& i) { return *i.section == kPersistentOthersSection; }},
      {"section stored key", "section", "persistent-apps", false, nullptr},
      {"wait whole", "wait", "3600", true, [](const Invocation& i) { return *i.waitSeconds == 3600; }},
      {"wait zero", "wait", "0", true, [](const Invocation& i) { return *i.waitSeconds == 0; }},
      {"wait trailing dot", "wait", "10.", true, [](const Invocation& i) { return *i.waitSeconds == 10; }},
      {"wait fraction", "wait", "0.5", true, [](const Invocation& i) { return *i.waitSeconds == 0.5; }},
      {"wait no whole digits", "wait", ".5", false, nullptr},
      {"wait past the hour", "wait", "3600.1", false, nullptr},
      {"wait huge", "wait", "99999999999999999999999", false, nullptr},
      {"wait negative", "wait", "-1", false, nullptr},
      {"wait exponent", "wait", "1e2", false, nullptr},
      {"wait two dots", "wait", "1.2.3", false, nullptr},
      {"wait empty", "wait", "", false, nullptr},
      {"wait infinite", "wait", "inf", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OptionRow& option = row(c.option);
    // Stops the test before store and given are called, because both are null in a flag row.
    ASSERT_EQ(option.kind, OptionRow::Kind::kValue);
    Invocation invocation;
    // The field has to start empty, or the same question after store would prove nothing.
    EXPECT_FALSE(option.given(invocation));
    EXPECT_EQ(option.store(c.text, invocation), c.valid);
    // A refused text must leave the field empty, so that given does not report a value the user
    // never validly gave.
    EXPECT_EQ(option.given(invocation), c.valid);
    // The predicates dereference the optional field, so they run only for texts that should have
    // filled it.
    if (c.valid) {
      EXPECT_TRUE(c.holds(invocation));
    }
  }
}

// The first release's options lead, so its abbreviations and the parser's
// messages about them stay; no two value options share a bit.
TEST(OptionTable, KeepsTheFirstReleasesOptionsFirstAndEachBitOnce) {
  const char* first[] = {"no-kill", "no-duplicate", "bundle-identifier", "regex", "help"};
  for (std::size_t i = 0; i < std::size(first); ++i) EXPECT_STREQ(optionTable()[i].name, first[i]);
  std::set<ValueOptions> bits;
  for (const OptionRow& option : optionTable()) {
    if (option.kind == OptionRow::Kind::kValue) {
      EXPECT_TRUE(bits.insert(option.bit).second) << option.name;
    }
  }
  EXPECT_EQ(optionsMatching("v"), 2U);
  EXPECT_EQ(optionsMatching("ve"), 1U);
  EXPECT_EQ(optionsMatching("no"), 2U);
  EXPECT_EQ(optionsMatching("check"), 1U);
  EXPECT_EQ(optionsMatching("x"), 0U);
}

}  // namespace
}  // namespace ravlin
