#include "show/listing.h"

#include "dock/constants.h"
#include "dock/tile.h"

namespace ravlin {

namespace {

const plist::Value* member(const plist::Dictionary* record, const char* key) {
  return record == nullptr ? nullptr : record->find(key);
}

const plist::Dictionary* dictionaryMember(const plist::Dictionary* record, const char* key) {
  const plist::Value* value = member(record, key);
  return value == nullptr ? nullptr : value->asDictionary();
}

std::optional<std::string> stringMember(const plist::Dictionary* record, const char* key) {
  const plist::Value* value = member(record, key);
  if (value == nullptr || value->asString() == nullptr) return std::nullopt;
  return *value->asString();
}

bool isUrlTile(const plist::Dictionary* record) {
  return stringMember(record, RV_TILE_TYPE_KEY) == RV_TILE_TYPE_URL;
}

}  // namespace

std::string TileSummary::location() const {
  if (path) return *path;
  if (url && kind == "url") return *url;
  return {};
}

TileSummary summarizeTile(const plist::Value& tile) {
  TileSummary summary;
  const plist::Dictionary* record = tile.asDictionary();
  summary.type = stringMember(record, RV_TILE_TYPE_KEY);
  std::string_view kind = "?";
  if (summary.type) {
    constexpr std::string_view kEnding = "-tile";
    kind = *summary.type;
    if (kind.ends_with(kEnding)) kind.remove_suffix(kEnding.size());
  }
  summary.kind = std::string(kind);
  const plist::Dictionary* tileData = dictionaryMember(record, RV_TILE_DATA_KEY);
  const bool url = isUrlTile(record);
  summary.label = stringMember(tileData, url ? RV_URL_LABEL_KEY : RV_FILE_LABEL_KEY);
  summary.bundleIdentifier = stringMember(tileData, RV_BUNDLE_IDENTIFER_KEY);
  if (url) {
    summary.url = stringMember(dictionaryMember(tileData, RV_URL_KEY), RV_CFURLSTRING_KEY);
  } else if (const plist::Dictionary* itemData = itemTileData(tile)) {
    summary.path = tileItemPath(*itemData);
    const plist::Dictionary* fileData = dictionaryMember(itemData, RV_FILE_DATA_KEY);
    const plist::Value* type = member(fileData, RV_CFURLSTRINGTYPE_KEY);
    const plist::Integer* integer = type == nullptr ? nullptr : type->asInteger();
    if (integer != nullptr && *integer == plist::Integer::fromSigned(RV_CFURL_ABSOLUTE_URL_TYPE)) {
      summary.url = stringMember(fileData, RV_CFURLSTRING_KEY);
    }
  }
  return summary;
}

const plist::String* tileLabel(const plist::Value& tile) {
  const plist::Dictionary* record = tile.asDictionary();
  const plist::Value* value = member(dictionaryMember(record, RV_TILE_DATA_KEY),
                                     isUrlTile(record) ? RV_URL_LABEL_KEY : RV_FILE_LABEL_KEY);
  return value == nullptr ? nullptr : value->asString();
}

std::string_view sectionDisplayName(std::string_view key) {
  if (key == RV_PERSISTENT_APPS_SECTION) return RV_APPS_SECTION_NAME;
  if (key == RV_PERSISTENT_OTHERS_SECTION) return RV_OTHERS_SECTION_NAME;
  return key;
}

std::string escapeField(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          escaped += "\\x";
          escaped += kHex[byte >> 4];
          escaped += kHex[byte & 0xF];
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string listLine(std::string_view sectionKey, std::size_t position, const plist::Value& tile) {
  const TileSummary summary = summarizeTile(tile);
  std::string line(sectionDisplayName(sectionKey));
  line += '\t';
  line += std::to_string(position);
  line += '\t';
  line += escapeField(summary.kind);
  line += '\t';
  line += escapeField(summary.label.value_or(""));
  line += '\t';
  line += escapeField(summary.location());
  line += '\n';
  return line;
}

}  // namespace ravlin
