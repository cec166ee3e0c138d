#include "dock/tile.h"

#include "dock/constants.h"
#include "platform/paths.h"

namespace ravlin {

namespace {

// A null record is accepted, so lookups can be chained without a check between them.
std::optional<std::string> stringMember(const plist::Dictionary* record, const char* key) {
  const plist::String* value = record == nullptr ? nullptr : record->findString(key);
  if (value == nullptr) return std::nullopt;
  return value->str();
}

const plist::Dictionary* dictionaryMember(const plist::Dictionary* record, const char* key) {
  return record == nullptr ? nullptr : record->findDictionary(key);
}

bool isUrlTile(const plist::Dictionary* record) {
  const plist::String* type = record == nullptr ? nullptr : record->findString(kTileTypeKey);
  return type != nullptr && *type == kTileTypeUrl;
}

}  // namespace

const plist::Dictionary* itemTileData(const plist::Value& tile) {
  const plist::Dictionary* record = tile.asDictionary();
  if (record == nullptr) return nullptr;
  const plist::String* typeName = record->findString(kTileTypeKey);
  // The names are compared exactly, so "File-Tile" is refused.
  if (typeName == nullptr || (*typeName != kTileTypeFile && *typeName != kTileTypeDirectory)) {
    return nullptr;
  }
  return record->findDictionary(kTileDataKey);
}

std::optional<std::string> tileItemPath(const plist::Dictionary& tileData) {
  const plist::Dictionary* fileData = tileData.findDictionary(kFileDataKey);
  if (fileData == nullptr) return std::nullopt;

  // A record without a type keeps 0, and its string is then returned as a plain path.
  std::int64_t type = 0;
  if (const plist::Value* typeValue = fileData->find(kUrlStringTypeKey)) {
    const plist::Integer* integer = typeValue->asInteger();
    if (integer == nullptr) return std::nullopt;
    // Read as a 32-bit integer, as the Dock reads it.
    type = static_cast<std::int32_t>(static_cast<std::uint32_t>(integer->unsignedValue()));
  }

  const plist::String* string = fileData->findString(kUrlStringKey);
  if (string == nullptr) return std::nullopt;
  // For any other type the string is returned unchanged, even when it looks like a URL.
  if (type == kAbsoluteUrlType) return paths::pathFromURLString(*string);
  return string->str();
}

PathComparison comparePaths(std::string_view tilePath, std::string_view itemPath) {
  if (paths::caseInsensitiveEqual(tilePath, itemPath)) return PathComparison::kEqual;
  bool tileSlash = !tilePath.empty() && tilePath.back() == '/';
  bool itemSlash = !itemPath.empty() && itemPath.back() == '/';
  // With both or neither ending in a slash, one closing slash can't be the difference: "/a//"
  // against "/a/" stops here.
  if (tileSlash == itemSlash) return PathComparison::kNotEqual;
  std::string_view longer = tileSlash ? tilePath : itemPath;
  std::string shorter(tileSlash ? itemPath : tilePath);
  // Example: "/a/" and "/A" give longer "/a/" and shorter "/A", and "/A/" equals it ignoring case.
  // "/a//" and "/a" fail, because only one slash is added.
  return paths::caseInsensitiveEqual(longer, shorter + "/") ? PathComparison::kSlashEqual
                                                            : PathComparison::kNotEqual;
}

std::string TileSummary::location() const {
  if (path) return *path;
  // A file tile can have a url but no path, when its URL string can't be decoded; the test of the
  // kind keeps that URL out of the result.
  if (url && kind == "url") return *url;
  return {};
}

std::string_view tileKind(const plist::Value& tile) {
  const plist::Dictionary* record = tile.asDictionary();
  const plist::String* type = record == nullptr ? nullptr : record->findString(kTileTypeKey);
  if (type == nullptr) return "?";
  constexpr std::string_view kEnding = "-tile";
  std::string_view kind = *type;
  // "file-tile" gives "file"; a type without the ending is returned whole.
  if (kind.ends_with(kEnding)) kind.remove_suffix(kEnding.size());
  return kind;
}

TileSummary summarizeTile(const plist::Value& tile) {
  TileSummary summary;
  const plist::Dictionary* record = tile.asDictionary();
  summary.type = stringMember(record, kTileTypeKey);
  summary.kind = std::string(tileKind(tile));
  const plist::Dictionary* tileData = dictionaryMember(record, kTileDataKey);
  const bool url = isUrlTile(record);
  summary.label = stringMember(tileData, url ? kUrlLabelKey : kFileLabelKey);
  summary.bundleIdentifier = stringMember(tileData, kBundleIdentifierKey);
  if (url) {
    if (const plist::String* location = tileUrl(tile)) summary.url = location->str();
  } else if (const plist::Dictionary* itemData = itemTileData(tile)) {
    summary.path = tileItemPath(*itemData);
    const plist::Dictionary* fileData = dictionaryMember(itemData, kFileDataKey);
    const plist::Integer* integer = fileData == nullptr ? nullptr : fileData->findInteger(kUrlStringTypeKey);
    if (integer != nullptr && *integer == plist::Integer::fromSigned(kAbsoluteUrlType)) {
      summary.url = stringMember(fileData, kUrlStringKey);
    }
  }
  return summary;
}

const plist::String* tileUrl(const plist::Value& tile) {
  const plist::Dictionary* location =
      dictionaryMember(dictionaryMember(tile.asDictionary(), kTileDataKey), kUrlKey);
  return location == nullptr ? nullptr : location->findString(kUrlStringKey);
}

bool isFolderTile(const plist::Value& tile) {
  return tileKind(tile) == "directory";
}

const plist::String* tileLabel(const plist::Value& tile) {
  const plist::Dictionary* record = tile.asDictionary();
  const plist::Dictionary* tileData = dictionaryMember(record, kTileDataKey);
  return tileData == nullptr ? nullptr
                             : tileData->findString(isUrlTile(record) ? kUrlLabelKey : kFileLabelKey);
}

const char* tileLabelKey(const plist::Value& tile) {
  return isUrlTile(tile.asDictionary()) ? kUrlLabelKey : kFileLabelKey;
}

}  // namespace ravlin
