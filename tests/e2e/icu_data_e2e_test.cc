// What the built tool needs of ICU's data, whichever way ICU is linked: the
// patterns of -regex below each read a part of it that is not compiled into
// ICU's code, so a build whose data lacks that part (or has none) fails here.
#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace ravlin::testing {
namespace {

std::string labelOf(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 4 && std::getline(fields, field, '\t'); ++i) {
  }
  return field;
}

TEST(IcuDataEndToEnd, PatternsThatReadIcusData) {
  const struct {
    const char* name;
    const char* pattern;
    std::set<std::string> labels;  // the tiles found, by label
  } cases[] = {
      // The character names.
      {"a character by its name", "\\N{LATIN SMALL LETTER E WITH ACUTE}", {"Café", "Résumé"}},
      {"a name as a property", "\\p{Name=GREEK SMALL LETTER ALPHA WITH TONOS}", {"Ελληνικά"}},
      {"a named character that no label has", "\\N{SNOWMAN}", {}},
      // The NFKC case-folding table: the soft hyphen folds away.
      {"a property of NFKC case folding",
       "[\\p{Changes_When_NFKC_Casefolded}--\\p{Uppercase}]",
       {"Pro\u00ADgram"}},
      // The word-break rules: a soft hyphen splits no word under Unicode's
      // word boundaries.
      {"no Unicode word boundary inside a word", "(?w)\\bgram", {}},
      {"Unicode word boundaries around a whole word", "(?w)\\bPro\u00ADgram\\b", {"Pro\u00ADgram"}},
  };
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  RunResult list = sandbox.run({"list"});
  ASSERT_EQ(list.status, 0) << list.err;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
      if (c.labels.count(labelOf(line)) != 0) expected += line + "\n";
    }
    RunResult r = sandbox.run({"find", "-regex", c.pattern});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.labels.empty() ? 1 : 0);
    EXPECT_EQ(r.out, expected);
  }
}

}  // namespace
}  // namespace ravlin::testing
