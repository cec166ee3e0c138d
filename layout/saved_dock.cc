#include "layout/saved_dock.h"

#include "dock/constants.h"
#include "plist/codec.h"

#include <algorithm>

namespace ravlin {

namespace {

constexpr const char* kSections[] = {kPersistentAppsSection, kPersistentOthersSection};

}  // namespace

std::optional<std::string> savedDockBytes(const plist::Dictionary& stored) {
  plist::Dictionary saved;
  for (const char* key : kSections) {
    if (const plist::Value* section = stored.find(key)) saved.append(key, *section);
  }
  if (saved.empty()) return std::nullopt;
  const plist::Value value(std::move(saved));
  // Empty when the stored data could not be read back.
  return plist::write(value, plist::xmlCanHold(value) ? plist::Format::kXml : plist::Format::kBinary);
}

std::optional<DockChange> savedDockChange(std::string_view bytes) {
  plist::ParseResult parsed = plist::parse(bytes);
  if (!parsed.value) return std::nullopt;
  plist::Dictionary* file = parsed.value->asDictionary();
  if (file == nullptr) return std::nullopt;
  DockChange change;
  for (const char* key : kSections) {
    plist::Value* section = file->find(key);
    if (section == nullptr) continue;
    plist::Array* tiles = section->asArray();
    if (tiles == nullptr) return std::nullopt;
    if (!std::all_of(tiles->begin(), tiles->end(),
                     [](const plist::Value& tile) { return tile.asDictionary() != nullptr; })) {
      return std::nullopt;
    }
    change.sections.emplace_back(key, std::move(*tiles));
  }
  if (change.sections.empty()) return std::nullopt;
  return change;
}

}  // namespace ravlin
