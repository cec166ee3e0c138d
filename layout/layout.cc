#include "layout/layout.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "dock/words.h"
#include "layout/known_settings.h"
#include "platform/paths.h"
#include "plist/codec.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace ravlin {

namespace {

// A layout is at most three levels deep (the layout, a section, an entry);
// this leaves room for a value of the wrong kind to be named as such.
constexpr std::size_t kMaxJsonDepth = 32;

// The longest part of a parser's "last read" token that a message quotes.
constexpr std::size_t kQuotedTokenBytes = 40;

// Takes the four characters JSON allows between tokens. std::isspace would also take a vertical
// tab and a form feed, and heeds the locale.
bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text goes through escapeField first, so that a line break in a key or path from the file
// cannot split the message over two lines.
std::string inQuotes(std::string_view text) {
  std::string quoted(1, '"');
  quoted += escapeField(text);
  quoted += '"';
  return quoted;
}

// "line L, column C" of the byte just read, counted as the JSON parser
// counts them: after offset bytes were read.
std::string lineAndColumn(std::string_view bytes, std::size_t offset) {
  // At the end of a cut text the parser counts the end itself as one more byte read. For the ten
  // bytes of {"apps": [ it reports 11, which the limit brings back to column 10 and which keeps
  // the loop inside the bytes.
  offset = std::min(offset, bytes.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart);
}

// Reads the bytes one at a time for the JSON parser and notes how far it has
// read, so that an error found in a callback can say where it stands.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The begin and end iterators and the copies the parser makes share one counter through read,
  // which must outlive them all.
  CountingIterator(const char* at, std::size_t* read) : at_(at), read_(read) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    // The count moves with the position, not with operator*, so reading the same byte twice does
    // not count it twice.
    ++*read_;
    return *this;
  }
  // The copy shares the counter but does not advance it, so one step still counts once.
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  // Compares positions only; the counter is the same for both ends and says nothing about where
  // either stands.
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  std::size_t* read_;
};

// The parser's own explanation, without its "[json.exception...]" and
// position prefixes, with a long "last read" token cut to its end and
// escaped.
std::string parserExplanation(const std::string& what) {
  std::string text = what;
  if (text.rfind("[json.exception.", 0) == 0) {
    std::size_t close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  if (text.rfind("parse error", 0) == 0) {
    std::size_t colon = text.find(": ");
    if (colon != std::string::npos) text.erase(0, colon + 2);
  }
  static constexpr std::string_view kLastRead = "; last read: '";
  std::size_t quote = text.find(kLastRead);
  if (quote != std::string::npos && text.size() >= 1 && text.back() == '\'') {
    const std::size_t first = quote + kLastRead.size();
    const std::size_t length = text.size() - 1 - first;
    if (length > kQuotedTokenBytes) {
      std::size_t cut = text.size() - 1 - kQuotedTokenBytes;
      while (cut < text.size() - 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
      text.replace(first, cut - first, "...");
    }
    // The token is the file's own bytes: a message echoes them escaped.
    const std::size_t end = text.size() - 1;
    text = text.substr(0, first) + escapeField(std::string_view(text).substr(first, end - first)) + "'";
  }
  return text;
}

// Builds the property-list value of a JSON text, refusing what a layout
// never holds and what JSON does not define well: duplicate keys, null but
// as a setting's value, integers beyond 64 bits, numbers that overflow,
// deep nesting. A property list has no null: a setting's null stands in the
// tree as an empty array, which no setting takes, its key noted apart.
class JsonBuilder {
 public:
  using json = nlohmann::json;

  // Holds on to both arguments without copying them: bytes to find lines and columns, read to know
  // how far the iterators have come. Both must outlive the builder.
  JsonBuilder(std::string_view bytes, const std::size_t* read) : bytes_(bytes), read_(read) {}

  bool null() {
    const bool setting = frames_.size() == 2 && frames_[0].container.asDictionary() != nullptr &&
                         frames_[0].key == "settings" && frames_[1].container.asDictionary() != nullptr;
    if (!setting) return fail("null is not a value of a layout");
    nullSettings_.insert(frames_[1].key);
    return add(plist::Value(plist::Array()));
  }
  bool boolean(bool value) { return add(plist::Value::boolean(value)); }
  bool number_integer(json::number_integer_t value) { return add(plist::Value::integer(value)); }
  bool number_unsigned(json::number_unsigned_t value) {
    return add(plist::Value(plist::Integer::fromUnsigned(value)));
  }
  bool number_float(json::number_float_t value, const std::string& text) {
    // The parser reads an integer too large for 64 bits as a real.
    if (text.find_first_of(".eE") == std::string::npos) {
      // It has read one byte past the number, unless the text ended there.
      std::size_t end = *read_;
      if (end > 0 && std::string_view("0123456789+-.eE").find(bytes_[end - 1]) == std::string_view::npos)
        --end;
      error_ = lineAndColumn(bytes_, end) + ": integer beyond 64 bits: " + text;
      errorOffset_ = end;
      return false;
    }
    return add(plist::Value(plist::Real{value, false}));
  }
  bool string(std::string& value) { return add(plist::Value(std::move(value))); }
  bool binary(json::binary_t& /*value*/) { return fail("binary data is not a value of a layout"); }

  bool start_object(std::size_t /*elements*/) { return open(plist::Value(plist::Dictionary())); }
  bool key(std::string& name) {
    // The parser names a key only inside an object, so start_object has already pushed the frame
    // this takes.
    Frame& frame = frames_.back();
    // The set gets its copy before name is moved into frame.key below; the other way round it
    // would record an emptied string and miss duplicates.
    if (!frame.keys.insert(name).second) return fail("duplicate key " + inQuotes(name));
    frame.key = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*elements*/) { return open(plist::Value(plist::Array())); }
  bool end_array() { return close(); }

  // The parser calls this for malformed text and for numbers that overflow. When a callback
  // refuses a value by returning false, the parsing just stops, and the reason is already in
  // error_.
  bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                   const nlohmann::detail::exception& e) {
    if (error_.empty()) {
      // An overflowing number is reported with the number's text only.
      std::string explanation = parserExplanation(e.what());
      // 406 is the parser's id for a number that overflows. From "number overflow parsing '1e999'"
      // this takes what follows the first quote, drops the closing one and gives "number out of
      // range: 1e999".
      if (e.id == 406) {
        std::size_t quote = explanation.find('\'');
        explanation = "number out of range: " +
                      (quote == std::string::npos ? explanation : explanation.substr(quote + 1));
        if (!explanation.empty() && explanation.back() == '\'') explanation.pop_back();
      }
      error_ = lineAndColumn(bytes_, position) + ": " + explanation;
      errorOffset_ = position;
    }
    return false;
  }

  std::optional<plist::Value>& result() { return result_; }
  std::unordered_set<std::string>& nullSettings() { return nullSettings_; }
  const std::string& error() const { return error_; }
  // How many bytes were read when the error was found.
  std::size_t errorOffset() const { return errorOffset_; }

 private:
  // One container that is still open. frames_ holds them from the outermost to the innermost, and
  // a container joins its parent only when it is closed.
  struct Frame {
    plist::Value container;
    std::string key;                       // the key of the member being read, in a dictionary
    std::unordered_set<std::string> keys;  // the keys seen, in a dictionary
  };

  // Keeps the first reason and returns false, which a callback passes on to make the parser stop.
  bool fail(const std::string& why) {
    if (error_.empty()) {
      error_ = lineAndColumn(bytes_, *read_) + ": " + why;
      errorOffset_ = *read_;
    }
    return false;
  }

  // Puts a finished value where it belongs: into the innermost open container, or into result_
  // when none is open, as with the outermost value or a text that is a lone number.
  bool add(plist::Value value) {
    if (frames_.empty()) {
      result_ = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (plist::Array* array = frame.container.asArray()) {
      array->push_back(std::move(value));
    } else {
      // The key was left in the frame by key() just before. It is moved out, since the next member
      // sets it anew. A container that is no array is a dictionary here, as open is given nothing
      // else.
      frame.container.asDictionary()->append(std::move(frame.key), std::move(value));
    }
    return true;
  }

  bool open(plist::Value container) {
    // Looks before pushing, so 32 containers may be open at once and the 33rd is refused. For a
    // run of "[" that is column 33. It also bounds what frames_ can grow to on a hostile or broken
    // text.
    if (frames_.size() >= kMaxJsonDepth) return fail("nested too deeply");
    frames_.push_back(Frame{std::move(container), {}, {}});
    return true;
  }

  bool close() {
    // The container leaves the stack before add is called, so that add sees the parent as the
    // innermost frame. With the frame still in place the container would be added to itself.
    plist::Value container = std::move(frames_.back().container);
    frames_.pop_back();
    return add(std::move(container));
  }

  std::string_view bytes_;
  const std::size_t* read_;
  std::vector<Frame> frames_;
  std::optional<plist::Value> result_;
  std::unordered_set<std::string> nullSettings_;
  std::string error_;
  std::size_t errorOffset_ = 0;
};

// The JSON text's value; nullSettings gets the settings given as null.
Result<plist::Value> readJson(std::string_view bytes, std::unordered_set<std::string>& nullSettings) {
  std::size_t read = 0;
  JsonBuilder builder(bytes, &read);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(CountingIterator(bytes.data(), &read),
                                       CountingIterator(bytes.data() + bytes.size(), &read), &builder);
  } catch (const std::exception& e) {
    // The parser reports through the builder; should it throw all the same,
    // the reason still becomes the message.
    return Status::failure(lineAndColumn(bytes, read) + ": " + parserExplanation(e.what()));
  }
  // The parser takes a NUL byte for the end of the text, so that what
  // follows one would go unread; JSON allows none anywhere.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos && (parsed || builder.errorOffset() > nul)) {
    return Status::failure(lineAndColumn(bytes, nul + 1) + ": a NUL byte");
  }
  if (!parsed || !builder.result()) {
    return Status::failure(builder.error().empty() ? lineAndColumn(bytes, read) + ": not JSON"
                                                   : builder.error());
  }
  nullSettings = std::move(builder.nullSettings());
  return *std::move(builder.result());
}

// Checks the value of a layout file and turns it into a Layout; the first
// fault found is the error.
class LayoutChecker {
 public:
  LayoutChecker(std::string_view home, bool json, const std::unordered_set<std::string>& nullSettings)
      : home_(home), json_(json), nullSettings_(nullSettings) {}

  std::optional<Layout> check(const plist::Value& root) {
    const plist::Dictionary* top = root.asDictionary();
    if (top == nullptr) return refuse("the layout must be " + objectWord());
    if (!distinctKeys(*top, "")) return std::nullopt;
    Layout layout;
    const plist::Value* apps = nullptr;
    const plist::Value* others = nullptr;
    // Sections are only noted here and read after the loop, which gives the order apps, others
    // whatever the file's order. It also means that an unknown key or a bad setting is reported
    // ahead of a fault in an entry.
    for (const auto& [key, value] : *top) {
      if (key == kAppsSectionName) {
        apps = &value;
      } else if (key == kOthersSectionName) {
        others = &value;
      } else if (key == "settings") {
        if (!checkSettings(value, layout)) return std::nullopt;
      } else {
        return refuse("unknown key " + inQuotes(key));
      }
    }
    for (auto [name, key, value] : {std::tuple{kAppsSectionName, kPersistentAppsSection, apps},
                                    std::tuple{kOthersSectionName, kPersistentOthersSection, others}}) {
      // A section the file does not name adds nothing to the layout, while an empty array adds a
      // section without entries. The two stay apart for the caller.
      if (value == nullptr) continue;
      std::optional<LayoutSection> section = checkSection(name, key, *value);
      if (!section) return std::nullopt;
      layout.sections.push_back(std::move(*section));
    }
    return layout;
  }

  const std::string& error() const { return error_; }

 private:
  // Returns nullopt so that functions with different optional results can end with "return
  // refuse(...)"; refused does the same for those that return bool.
  std::nullopt_t refuse(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return std::nullopt;
  }
  bool refused(std::string why) {
    refuse(std::move(why));
    return false;
  }

  std::string objectWord() const { return json_ ? "an object" : "a dictionary"; }

  // A property list may hold a key twice; JSON was checked as it was read.
  bool distinctKeys(const plist::Dictionary& dictionary, const std::string& where) {
    if (json_) return true;
    // The views point at keys held by the dictionary, which outlives the set.
    std::unordered_set<std::string_view> seen;
    for (const auto& entry : dictionary) {
      if (!seen.insert(entry.first).second) return refused(where + "duplicate key " + inQuotes(entry.first));
    }
    return true;
  }

  bool checkSettings(const plist::Value& value, Layout& layout) {
    const plist::Dictionary* settings = value.asDictionary();
    if (settings == nullptr) return refused("\"settings\" must be " + objectWord());
    if (!distinctKeys(*settings, "settings: ")) return false;
    for (const auto& [key, setting] : *settings) {
      if (key == kPersistentAppsSection || key == kPersistentOthersSection) {
        return refused("settings: " + inQuotes(key) + " is a section; give it as \"" +
                       std::string(key == kPersistentAppsSection ? "apps" : "others") + "\"");
      }
      if (nullSettings_.count(key.str()) != 0) {
        layout.settings.emplace_back(key, std::nullopt);
        continue;
      }
      const plist::Real* real = setting.asReal();
      const bool takes = setting.asBoolean() != nullptr || setting.asString() != nullptr ||
                         setting.asInteger() != nullptr || (real != nullptr && std::isfinite(real->value));
      if (!takes) return refused("settings: " + inQuotes(key) + " must be a boolean, a number or a string");
      if (const KnownSetting* known = knownSetting(key)) {
        std::string fault = settingFault(*known, setting);
        if (!fault.empty()) return refused("settings " + inQuotes(key) + ": " + fault);
      }
      layout.settings.emplace_back(key, setting);
    }
    return true;
  }

  // name is the layout's word for the section, used in messages, and key the Dock's. key is stored
  // as a pointer, so it must outlive the Layout.
  std::optional<LayoutSection> checkSection(const char* name, const char* key, const plist::Value& value) {
    const plist::Array* entries = value.asArray();
    if (entries == nullptr) return refuse(inQuotes(name) + " must be an array");
    LayoutSection section{key, {}};
    section.entries.reserve(entries->size());
    // Entries already read, by what names their item, to find the same one twice.
    std::unordered_map<std::string, std::vector<std::size_t>> paths;
    std::unordered_map<std::string, std::size_t> urls;
    for (std::size_t i = 0; i < entries->size(); ++i) {
      const std::string where = std::string(name) + " entry " + std::to_string(i + 1) + ": ";
      std::optional<LayoutEntry> entry = checkEntry(where, key, (*entries)[i]);
      if (!entry) return std::nullopt;
      // An entry's index i is also its place in section.entries, because an entry is either pushed
      // at the end of its round or ends the function. That lets the maps hold plain indexes.
      // Spacers enter neither map and may repeat.
      if (entry->kind == LayoutEntry::Kind::kPath) {
        std::vector<std::size_t>& same = paths[itemPathKey(entry->target)];
        for (std::size_t earlier : same) {
          // A shared key only makes two paths candidates; comparePaths decides. For ["/a", "/b",
          // "/a"] the third entry finds index 0 under its key, and the message says entry 3 is
          // already entry 1.
          if (comparePaths(section.entries[earlier].target, entry->target) != PathComparison::kNotEqual) {
            return refuse(where + inQuotes(entry->target) + " is already entry " +
                          std::to_string(earlier + 1));
          }
        }
        same.push_back(i);
      } else if (entry->kind == LayoutEntry::Kind::kUrl) {
        // URLs are matched byte for byte, without folding case. emplace leaves an earlier index in
        // place, so at->second is the first entry with this URL.
        auto [at, added] = urls.emplace(entry->target, i);
        if (!added)
          return refuse(where + inQuotes(entry->target) + " is already entry " +
                        std::to_string(at->second + 1));
      }
      // Comes last because the messages above still read the target that is moved away here.
      section.entries.push_back(std::move(*entry));
    }
    return section;
  }

  std::optional<LayoutEntry> checkEntry(const std::string& where, const char* sectionKey,
                                        const plist::Value& value) {
    LayoutEntry entry;
    // A bare string is short for an object with only "path". The entry's defaults already say
    // kPath, not optional and no label.
    if (const plist::String* path = value.asString()) {
      if (!checkPath(where, *path, entry.target)) return std::nullopt;
      return entry;
    }
    const plist::Dictionary* object = value.asDictionary();
    if (object == nullptr) return refuse(where + "must be a path or " + objectWord());
    if (!distinctKeys(*object, where)) return std::nullopt;

    const plist::Value* path = nullptr;
    const plist::Value* url = nullptr;
    const plist::Value* spacer = nullptr;
    const plist::Value* folderOption = nullptr;
    std::string folderOptionName;
    // Checks the members one by one and leaves their combination for later, since "view" may come
    // before the "path" it depends on.
    for (const auto& [key, member] : *object) {
      if (key == "path") {
        path = &member;
      } else if (key == "url") {
        url = &member;
      } else if (key == "spacer") {
        spacer = &member;
      } else if (key == "label") {
        const plist::String* label = member.asString();
        if (label == nullptr || label->empty()) return refuse(where + "\"label\" must be a non-empty string");
        if (label->view().find('\0') != std::string_view::npos)
          return refuse(where + "\"label\" holds a NUL byte");
        entry.label = *label;
      } else if (key == "optional") {
        const plist::Boolean* optional = member.asBoolean();
        if (optional == nullptr) return refuse(where + "\"optional\" must be true or false");
        entry.optional = optional->value;
      } else if (key == "view" || key == "display" || key == "sort") {
        const plist::String* word = member.asString();
        std::optional<std::int64_t> parsed;
        if (word != nullptr) {
          parsed = key == "view"      ? parseView(*word)
                   : key == "display" ? parseDisplay(*word)
                                      : parseSort(*word);
        }
        if (word == nullptr) return refuse(where + inQuotes(key) + " must be a string");
        if (!parsed) return refuse(where + "invalid value " + inQuotes(*word) + " for " + inQuotes(key));
        (key == "view"      ? entry.folder.view
         : key == "display" ? entry.folder.display
                            : entry.folder.sort) = parsed;
        // Remembers the first folder option, so that a later message can name one the file really
        // holds.
        if (folderOption == nullptr) {
          folderOption = &member;
          folderOptionName = key;
        }
      } else {
        return refuse(where + "unknown key " + inQuotes(key));
      }
    }

    const int kinds = (path != nullptr ? 1 : 0) + (url != nullptr ? 1 : 0) + (spacer != nullptr ? 1 : 0);
    if (kinds != 1) return refuse(where + "must hold exactly one of \"path\", \"url\" and \"spacer\"");
    if (path == nullptr) {
      // Asks the object and not entry.optional, which is false both for a missing key and for
      // "optional": false. The second is refused as well.
      if (object->find("optional") != nullptr) return refuse(where + "\"optional\" goes with \"path\" only");
      if (folderOption != nullptr)
        return refuse(where + inQuotes(folderOptionName) + " goes with \"path\" only");
    } else if (folderOption != nullptr && std::string_view(sectionKey) != kPersistentOthersSection) {
      // The sections are told apart by the text of sectionKey; comparing the pointers would depend
      // on where the constants are stored.
      return refuse(where + inQuotes(folderOptionName) + " is for folders in \"others\" only");
    }

    if (path != nullptr) {
      const plist::String* text = path->asString();
      if (text == nullptr) return refuse(where + "\"path\" must be a string");
      if (!checkPath(where, *text, entry.target)) return std::nullopt;
    } else if (url != nullptr) {
      const plist::String* text = url->asString();
      if (text == nullptr) return refuse(where + "\"url\" must be a string");
      if (text->view().find('\0') != std::string_view::npos)
        return refuse(where + "\"url\" holds a NUL byte");
      if (!paths::isAbsoluteURI(*text)) return refuse(where + inQuotes(*text) + " is not an absolute URL");
      entry.kind = LayoutEntry::Kind::kUrl;
      entry.target = *text;
    } else {
      const plist::String* word = spacer->asString();
      entry.kind = LayoutEntry::Kind::kSpacer;
      // A spacer that is no string and one with an unknown word both end as nullopt and share one
      // message.
      std::optional<SpacerKind> kind = word == nullptr ? std::nullopt : spacerKindNamed(*word);
      if (!kind) return refuse(where + "\"spacer\" must be \"normal\", \"small\" or \"flexible\"");
      entry.spacer = *kind;
    }
    return entry;
  }

  // An absolute path, or one under "~/" made absolute with the home folder.
  bool checkPath(const std::string& where, std::string_view path, std::string& absolute) {
    if (path.find('\0') != std::string_view::npos) return refused(where + "the path holds a NUL byte");
    if (!path.empty() && path.front() == '/') {
      absolute = path;
      return true;
    }
    if (path.rfind("~/", 0) == 0) {
      std::string_view home = home_;
      while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
      // Reached only for a path under "~/", so a missing home folder does no harm to a layout of
      // absolute paths.
      if (home.empty() || home.front() != '/') {
        return refused(where + inQuotes(path) + ": no home folder to put for ~");
      }
      // The root as home becomes an empty string, because substr(1) below keeps the slash:
      // "~/A.app" gives "/A.app" and not "//A.app". With "/Users/u/" the loop above has already
      // dropped the closing slash.
      absolute = home == "/" ? "" : home;
      absolute += path.substr(1);
      return true;
    }
    // A lone "~" is left to the general message below, as it names no other user.
    if (path.size() > 1 && path.front() == '~') {
      return refused(where + inQuotes(path) + ": only ~/ is taken, for the home folder; ~user/ is not");
    }
    return refused(where + inQuotes(path) + ": a path must be absolute or begin with ~/");
  }

  std::string_view home_;
  bool json_;
  const std::unordered_set<std::string>& nullSettings_;
  std::string error_;
};

}  // namespace

// Drops closing slashes, turns the path into UTF-16, folds its case in full and turns it back into
// UTF-8, so "/Stuff/" and "/STUFF" both give "/stuff". Where a step fails, the path without its
// closing slashes is the key.
std::string itemPathKey(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // ICU counts lengths in int32_t. The limit leaves room for the length to be tripled for the
  // folded text.
  if (path.size() > INT32_MAX / 4) return std::string(path);
  const auto length = static_cast<int32_t>(path.size());
  // One status serves the three calls. ICU leaves it alone on success, so it has to start as
  // U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  // A text never has more UTF-16 units than UTF-8 bytes. The extra unit leaves room for the
  // terminator and gives an empty path a buffer of its own.
  std::vector<UChar> units(path.size() + 1);
  int32_t unitCount = 0;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &unitCount, path.data(), length, &status);
  // Bytes that are not UTF-8 name the same item only as themselves.
  if (U_FAILURE(status)) return std::string(path);
  // Full folding can make a string up to three times as long.
  std::vector<UChar> folded(static_cast<std::size_t>(unitCount) * 3 + 1);
  const int32_t foldedCount = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), units.data(),
                                            unitCount, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::string(path);
  // One UTF-16 unit takes at most three bytes in UTF-8; a surrogate pair takes four for its two
  // units.
  std::string key(static_cast<std::size_t>(foldedCount) * 3 + 1, '\0');
  int32_t keyLength = 0;
  u_strToUTF8(key.data(), static_cast<int32_t>(key.size()), &keyLength, folded.data(), foldedCount, &status);
  if (U_FAILURE(status)) return std::string(path);
  key.resize(static_cast<std::size_t>(keyLength));
  return key;
}

std::string layoutTooLargeReason() {
  // The shift turns bytes into whole MiB, so a limit that is no multiple of 1 MiB would be rounded
  // down in the message.
  return "larger than a layout can be (" + std::to_string(kMaxLayoutBytes >> 20) + " MiB)";
}

namespace {

Result<plist::Value> readPropertyList(std::string_view bytes) {
  Result<plist::Parsed> parsed = plist::parse(bytes);
  // The reader's reason may quote the file, line breaks and all.
  if (!parsed) return Status::failure("not a readable property list (" + escapeField(parsed.message()) + ")");
  return std::move(parsed->value);
}

}  // namespace

Result<Layout> readLayout(std::string_view bytes, std::string_view homeFolder) {
  if (bytes.size() > kMaxLayoutBytes) return Status::failure(layoutTooLargeReason());
  std::size_t first = 0;
  while (first < bytes.size() && isJsonSpace(bytes[first])) ++first;
  if (first == bytes.size()) return Status::failure("the file is empty");

  const bool propertyList = bytes.rfind("bplist", 0) == 0 || bytes[first] == '<';
  // The XML reader takes no white space before the XML declaration.
  std::unordered_set<std::string> nullSettings;
  Result<plist::Value> tree = propertyList
                                  ? readPropertyList(bytes[first] == '<' ? bytes.substr(first) : bytes)
                                  : readJson(bytes, nullSettings);
  if (!tree) return tree.status();

  LayoutChecker checker(homeFolder, !propertyList, nullSettings);
  std::optional<Layout> layout = checker.check(*tree);
  if (!layout) return Status::failure(checker.error());
  return *std::move(layout);
}

}  // namespace ravlin
