#include "dock/tile.h"

#include "dock/constants.h"
#include "platform/paths.h"

namespace ravlin {

const plist::Dictionary* itemTileData(const plist::Value& tile) {
  const plist::Dictionary* record = tile.asDictionary();
  if (record == nullptr) return nullptr;
  const plist::Value* type = record->find(RV_TILE_TYPE_KEY);
  const plist::String* typeName = type == nullptr ? nullptr : type->asString();
  if (typeName == nullptr || (*typeName != RV_TILE_TYPE_FILE && *typeName != RV_TILE_TYPE_DIRECTORY)) {
    return nullptr;
  }
  const plist::Value* data = record->find(RV_TILE_DATA_KEY);
  return data == nullptr ? nullptr : data->asDictionary();
}

std::optional<std::string> tileItemPath(const plist::Dictionary& tileData) {
  const plist::Value* fileDataValue = tileData.find(RV_FILE_DATA_KEY);
  const plist::Dictionary* fileData = fileDataValue == nullptr ? nullptr : fileDataValue->asDictionary();
  if (fileData == nullptr) return std::nullopt;

  std::int64_t type = 0;
  if (const plist::Value* typeValue = fileData->find(RV_CFURLSTRINGTYPE_KEY)) {
    const plist::Integer* integer = typeValue->asInteger();
    if (integer == nullptr) return std::nullopt;
    // Read as a 32-bit integer, as the Dock reads it.
    type = static_cast<std::int32_t>(static_cast<std::uint32_t>(integer->unsignedValue()));
  }

  const plist::Value* stringValue = fileData->find(RV_CFURLSTRING_KEY);
  const plist::String* string = stringValue == nullptr ? nullptr : stringValue->asString();
  if (string == nullptr) return std::nullopt;
  if (type == RV_CFURL_ABSOLUTE_URL_TYPE) return paths::pathFromURLString(*string);
  return *string;
}

RVPathComparison compareItemPaths(std::string_view tilePath, std::string_view itemPath) {
  if (paths::caseInsensitiveEqual(tilePath, itemPath)) return RV_PATH_EQUAL;
  bool tileSlash = !tilePath.empty() && tilePath.back() == '/';
  bool itemSlash = !itemPath.empty() && itemPath.back() == '/';
  if (tileSlash == itemSlash) return RV_PATH_NOT_EQUAL;
  std::string_view longer = tileSlash ? tilePath : itemPath;
  std::string shorter(tileSlash ? itemPath : tilePath);
  return paths::caseInsensitiveEqual(longer, shorter + "/") ? RV_PATH_SLASH_EQUAL : RV_PATH_NOT_EQUAL;
}

}  // namespace ravlin
