#include "platform/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ravlin::paths {
namespace {

// An empty extension does not mean that the label equals the component: "trailing." has no
// extension yet loses its dot, while ".profile" keeps its only one. The "/Users/u.d/noext" row
// holds that a dot in a parent folder does not count.
TEST(Paths, Components) {
  static const struct {
    const char* path;
    const char* last;
    const char* extension;
    const char* label;  // deletingPathExtension(last)
  } cases[] = {
      {"/Applications/Editor.app", "Editor.app", "app", "Editor"},
      {"/Applications/Editor.app/", "Editor.app", "app", "Editor"},
      {"/Users/u/Documents/report.final.pdf", "report.final.pdf", "pdf", "report.final"},
      {"/Users/u/Documents", "Documents", "", "Documents"},
      {"/Users/u/Documents/", "Documents", "", "Documents"},
      {"/Users/u/.profile", ".profile", "", ".profile"},
      {"/Users/u/.config.old", ".config.old", "old", ".config"},
      {"/Users/u/trailing.", "trailing.", "", "trailing"},
      {"/Users/u/Stuff.application", "Stuff.application", "application", "Stuff"},
      {"/Users/u.d/noext", "noext", "", "noext"},
      {"/", "/", "", "/"},
      {"relative.txt", "relative.txt", "txt", "relative"},
      {"", "", "", ""},
      {"/Users/u/Résumé.página", "Résumé.página", "página", "Résumé"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(lastPathComponent(c.path), c.last);
    EXPECT_EQ(pathExtension(c.path), c.extension);
    // deletingPathExtension takes a component, not a path, so the path goes through
    // lastPathComponent first; a fault there can fail this line too.
    EXPECT_EQ(deletingPathExtension(lastPathComponent(c.path)), c.label);
  }
}

// Folding can change the length: "STRASSE" has seven letters and "straße" six, and the Kelvin sign
// is three bytes against one for "K". Comparing sizes first would therefore be wrong. Text that is
// not UTF-8 equals only the same bytes here: with \xE9 at the end, even the ASCII letters "caf"
// and "CAF" stay different.
TEST(Paths, CaseInsensitiveEqualFoldsFullyWithoutNormalizing) {
  static const struct {
    const char* name;
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"ascii", "/Applications/Editor.app", "/applications/EDITOR.APP", true},
      {"identical", "/x", "/x", true},
      {"empty", "", "", true},
      {"accented letters", "/Users/ÉLODIE/Café", "/users/élodie/CAFÉ", true},
      {"sharp s folds to ss", "/STRASSE", "/straße", true},
      {"greek final sigma", "ΟΔΟΣ", "οδος", true},
      {"cyrillic", "ПРИВЕТ", "привет", true},
      {"different letters", "/Applications/Editor.app", "/Applications/Editer.app", false},
      {"length differs", "/a", "/a/", false},
      {"composed and decomposed differ", "/Caf\xC3\xA9", "/Cafe\xCC\x81", false},
      {"dotless i is not i", "I", "\xC4\xB1", false},
      {"the Kelvin sign folds to an ASCII k", "/\xE2\x84\xAA.app", "/K.APP", true},
      {"bytes that are not UTF-8, same", "/caf\xE9", "/caf\xE9", true},
      {"bytes that are not UTF-8, case differs", "/caf\xE9", "/CAF\xE9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caseInsensitiveEqual(c.a, c.b), c.equal);
    // The swapped call holds the function to being symmetric, whichever side has the longer or
    // ill-formed text.
    EXPECT_EQ(caseInsensitiveEqual(c.b, c.a), c.equal);
  }
  // The length of 3 carries the NUL and the letter after it. A comparison that stopped at the NUL
  // would see "a" on both sides and call them equal.
  EXPECT_FALSE(caseInsensitiveEqual(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

// A result of 0 does not mean identical text: "1.08" and "1.8" tie because leading zeros add no
// value. The rows with very long digit runs do not fit a 64-bit integer, so a version that
// converts each run to a number would fail them.
TEST(Paths, CompareNumerically) {
  static const struct {
    const char* a;
    const char* b;
    int order;  // sign of compareNumerically(a, b)
  } cases[] = {
      {"1.7.5", "1.8", -1},
      {"1.7", "1.8", -1},
      {"1.8", "1.8", 0},
      {"1.10", "1.8", 1},
      {"1.8.1", "1.8", 1},
      {"10.0", "9.9", 1},
      {"1.08", "1.8", 0},
      {"", "1.8", -1},
      {"1.8b", "1.8", 1},
      {"1.8a", "1.8b", -1},
      {"v2", "v10", -1},
      {"2", "v1", -1},  // '2' (0x32) orders before 'v'
      {"1.123456789012345678901234567890", "1.123456789012345678901234567891", -1},
      {"1.99999999999999999999999999", "1.100000000000000000000000000", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Only the sign of the result is promised, so any magnitude is reduced to -1, 0 or 1: for 7
    // this gives 1 - 0 = 1, for -3 it gives 0 - 1 = -1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(compareNumerically(c.a, c.b)), c.order);
    EXPECT_EQ(sign(compareNumerically(c.b, c.a)), -c.order);
  }
}

TEST(Paths, FileURLString) {
  static const struct {
    const char* path;
    bool directory;
    const char* url;
  } cases[] = {
      {"/Applications/Editor.app", true, "file:///Applications/Editor.app/"},
      {"/Applications/Editor.app/", true, "file:///Applications/Editor.app/"},
      {"/Users/u/My File.txt", false, "file:///Users/u/My%20File.txt"},
      {"/Users/u/file.txt//", false, "file:///Users/u/file.txt"},
      {"/", false, "file:///"},
      {"/", true, "file:///"},
      {"/kept/!$&'()*+,-.:=@_~az09AZ", false, "file:///kept/!$&'()*+,-.:=@_~az09AZ"},
      {"/esc/ \"#%;<>?[\\]^`{|}", false, "file:///esc/%20%22%23%25%3B%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D"},
      {"/ctl/\t\x7F", false, "file:///ctl/%09%7F"},
      {"/Users/u/Résumé (final).txt", false, "file:///Users/u/R%C3%A9sum%C3%A9%20(final).txt"},
      {"/raw/\xE9\xFF", false, "file:///raw/%E9%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileURLStringForPath(c.path, c.directory), c.url);
  }
}

TEST(Paths, PathFromURLString) {
  static const struct {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///Applications/Editor.app/", "/Applications/Editor.app"},
      {"file:///Applications/Editor.app", "/Applications/Editor.app"},
      {"file://localhost/Applications/Editor.app/", "/Applications/Editor.app"},
      {"FILE://LocalHost/x", "/x"},
      {"file:///Users/u/My%20File.txt", "/Users/u/My File.txt"},
      {"file:///Users/u/R%C3%A9sum%C3%A9%20(final).txt", "/Users/u/Résumé (final).txt"},
      {"file:///a%2Fb", "/a/b"},
      {"file:///", "/"},
      {"file:/Users/u", "/Users/u"},
      {"file:///a//b//", "/a//b/"},
      {"file:///a?query#fragment", "/a"},
      {"/Applications/Editor.app/", "/Applications/Editor.app"},
      {"/", "/"},
      {"relative/path", "relative/path"},
      {"http://example.com/a", std::nullopt},
      {"file://server/share/a", std::nullopt},
      {"file://127.0.0.1/a", std::nullopt},
      {"file://user@localhost/a", "/a"},
      {"file://localhost:80/Applications/A.app/", "/Applications/A.app"},
      {"file://user:secret@:8080/a", "/a"},
      {"file://user@server/a", std::nullopt},
      {"file://127.0.0.1:80/a", std::nullopt},
      {"file:///a b", std::nullopt},
      {"file:///a%G0", std::nullopt},
      {"file:///[x]", std::nullopt},
      {"", std::nullopt},
      {"file://", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(pathFromURLString(c.url), c.path);
  }
  EXPECT_EQ(pathFromURLString("file:///nul%00byte"), std::string("/nul\0byte", 9));
  EXPECT_EQ(pathFromURLString(std::string_view("file:///a\0b", 11)), std::nullopt);
}

// Every path, escaped and decoded again, gives itself back.
TEST(Paths, FileURLRoundTrip) {
  // The "%41" row needs the percent sign itself escaped: it travels as "%2541" and returns as
  // "%41", where an unescaped one would return as "A". No row ends in a slash, since that slash
  // would not come back.
  static const char* const cases[] = {
      "/Users/u/My File.txt", "/a/%41 #?;[]", "/Users/u/テキスト.txt", "/Users/u/\xE9\x01", "/(x)&y=z+w~",
  };
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(pathFromURLString(fileURLStringForPath(path, false)), path);
    // As a folder the URL gains a closing "/", which the decoder drops again, so both flags give
    // the same path.
    EXPECT_EQ(pathFromURLString(fileURLStringForPath(path, true)), path);
  }
}

// A scheme followed by nothing is enough ("x-app+v1.2:"), but it must begin with a letter, so
// "1http" fails. A second "#" is refused because a fragment cannot contain one.
TEST(Paths, IsAbsoluteURI) {
  static const struct {
    const char* text;
    bool absolute;
  } cases[] = {
      {"https://intranet.example/", true},
      {"https://intranet.example/wiki?page=Home&lang=en#Start", true},
      {"HTTP://EXAMPLE.COM", true},
      {"mailto:help@example.com", true},
      {"file:///Users/u/notes.txt", true},
      {"ftp://user:pass@[::1]:2121/a", true},
      {"urn:isbn:0451450523", true},
      {"x-app+v1.2:", true},
      {"https://example.com/a%20b", true},
      {"//example.com/a", false},
      {"/Users/u/notes.txt", false},
      {"example.com", false},
      {"#fragment", false},
      {"", false},
      {"1http://example.com", false},
      {":no-scheme", false},
      {"https://example.com/a b", false},
      {"https://example.com/%G0", false},
      {"https://example.com/caf\xC3\xA9", false},
      {"https://example.com/#a#b", false},
      {"https://exa mple.com/", false},
      {"https://[::1/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isAbsoluteURI(c.text), c.absolute);
  }
  EXPECT_FALSE(isAbsoluteURI(std::string_view("https://a.example/\0b", 20)));
}

}  // namespace
}  // namespace ravlin::paths
