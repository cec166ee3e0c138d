#include "show/dry_run.h"

#include "base/text.h"
#include "dock/messages.h"
#include "plist/calendar.h"
#include "plist/hash.h"
#include "show/listing.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace ravlin {

namespace {

// Three bytes become four digits, and a short last group is padded with "=". The single byte "M"
// (0x4D) gives digits 19 and 16, then two pads: "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Without the cast a negative char would sign-extend and spill ones over the neighbouring
    // bytes of the triple.
    const std::uint32_t b0 = static_cast<unsigned char>(bytes[i]);
    const std::uint32_t b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const std::uint32_t b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    text += kDigits[(triple >> 18) & 63];
    text += kDigits[(triple >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(triple >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[triple & 63] : '=';
  }
  return text;
}

std::string isoDate(double secondsSinceReference) {
  // NaN would pass both range comparisons below, since each is false for it, so it must be stopped
  // here.
  if (!std::isfinite(secondsSinceReference)) return "invalid date";
  // Rounds towards the past: -0.5 belongs to second -1, not to 0.
  const double whole = std::floor(secondsSinceReference);
  // The range test has to come before the cast, because converting a double that does not fit an
  // int64 is undefined.
  if (whole < static_cast<double>(plist::kFirstXmlSecond) ||
      whole > static_cast<double>(plist::kLastXmlSecond)) {
    return "invalid date";
  }
  return plist::isoDateText(static_cast<std::int64_t>(whole));
}

nlohmann::json toJson(const plist::Value& value) {
  switch (value.kind()) {
    case plist::Kind::kDictionary: {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [key, member] : *value.asDictionary()) {
        std::string name = utf8Repaired(key.str());
        if (!object.contains(name)) object[name] = toJson(member);
      }
      return object;
    }
    case plist::Kind::kArray: {
      nlohmann::json array = nlohmann::json::array();
      for (const plist::Value& element : *value.asArray()) array.push_back(toJson(element));
      return array;
    }
    case plist::Kind::kString:
      // Repaired as list -json repairs it, not byte by byte as the JSON
      // writer would.
      return utf8Repaired(value.asString()->str());
    case plist::Kind::kInteger: {
      const plist::Integer& integer = *value.asInteger();
      if (integer.isUnsigned) return integer.unsignedValue();
      return integer.value;
    }
    case plist::Kind::kReal: {
      const double real = value.asReal()->value;
      return std::isfinite(real) ? nlohmann::json(real) : nlohmann::json(nullptr);
    }
    case plist::Kind::kBoolean:
      return value.asBoolean()->value;
    case plist::Kind::kDate:
      return isoDate(value.asDate()->secondsSinceReference);
    case plist::Kind::kData:
      return base64(value.asData()->view());
    case plist::Kind::kUid:
      return value.asUid()->value;
  }
  return nullptr;
}

// With before [A, B] and after [B, C] the text is B kept at 1, C new at 2, then A removed at 1:
// removed tiles carry their old position, the others their new one.
void describeSection(const std::string& key, const plist::Array* before, const plist::Array& after,
                     std::string& text) {
  static const plist::Array kNone;
  // A null before stands for a section not stored yet: each tile is new and none is removed.
  const plist::Array& old = before == nullptr ? kNone : *before;
  const std::vector<std::optional<std::size_t>> pairs = pairTiles(old, after);
  std::vector<bool> kept(old.size(), false);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (pairs[i]) kept[*pairs[i]] = true;
    text += pairs[i] ? "  " : "+ ";
    text += listLine(key, i + 1, after[i]);
  }
  for (std::size_t j = 0; j < old.size(); ++j) {
    if (!kept[j]) text += "- " + listLine(key, j + 1, old[j]);
  }
}

}  // namespace

std::vector<std::optional<std::size_t>> pairTiles(const plist::Array& before, const plist::Array& after,
                                                  std::size_t* comparisons) {
  return pairTiles(before, after, comparisons, plist::processHashSeed());
}

std::vector<std::optional<std::size_t>> pairTiles(const plist::Array& before, const plist::Array& after,
                                                  std::size_t* comparisons, std::uint64_t seed) {
  // The tiles of before in classes of equal ones, each with those of its
  // tiles not taken yet, in order; a class is found by its tiles' hash.
  std::unordered_multimap<std::size_t, std::size_t> classesByHash;
  std::vector<std::size_t> first;  // a tile of each class
  std::vector<std::set<std::size_t>> free;
  const auto classOf = [&](const plist::Value& tile, std::size_t hash) -> std::optional<std::size_t> {
    for (auto [at, end] = classesByHash.equal_range(hash); at != end; ++at) {
      if (comparisons != nullptr) ++*comparisons;
      if (before[first[at->second]] == tile) return at->second;
    }
    return std::nullopt;
  };
  for (std::size_t j = 0; j < before.size(); ++j) {
    const std::size_t hash = plist::hashValue(before[j], seed);
    std::optional<std::size_t> found = classOf(before[j], hash);
    if (!found) {
      found = first.size();
      classesByHash.emplace(hash, *found);
      first.push_back(j);
      free.emplace_back();
    }
    free[*found].insert(j);
  }
  std::vector<std::optional<std::size_t>> pairs(after.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::optional<std::size_t> found = classOf(after[i], plist::hashValue(after[i], seed));
    if (!found || free[*found].empty()) continue;
    std::set<std::size_t>& tiles = free[*found];
    auto taken = tiles.lower_bound(next);
    if (taken == tiles.end()) taken = tiles.begin();
    pairs[i] = *taken;
    next = *taken + 1;
    tiles.erase(taken);
  }
  return pairs;
}

std::string plistValueAsJson(const plist::Value& value) {
  // The indent of -1 keeps the JSON on one line, and the replace handler keeps bad UTF-8 from
  // throwing.
  return toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string describeChange(const plist::Dictionary& stored, const DockChange& change) {
  std::string text;
  for (const auto& [key, tiles] : change.sections) {
    if (keepsSection(stored, key, tiles)) continue;
    describeSection(key, stored.findArray(key), tiles, text);
  }
  std::string replaced;
  for (const auto& [key, value] : change.settings) {
    if (keepsSetting(stored, key, value)) continue;
    const plist::Value* old = stored.find(key);
    // JSON text holds no control character: it needs no escaping of its own,
    // and a second escaping would make it JSON no more. A key removed has
    // only the value it had to show.
    if (value) text += "+ settings\t" + escapeField(key) + "\t" + plistValueAsJson(*value) + "\n";
    if (old != nullptr) replaced += "- settings\t" + escapeField(key) + "\t" + plistValueAsJson(*old) + "\n";
  }
  return text + replaced;
}

}  // namespace ravlin
