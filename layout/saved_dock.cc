#include "layout/saved_dock.h"

#include "dock/constants.h"
#include "plist/codec.h"

#include <algorithm>
#include <unordered_map>

namespace ravlin {

namespace {

constexpr const char* kSections[] = {kPersistentAppsSection, kPersistentOthersSection};

Status noSavedLayout() {
  return Status::failure("not a saved Dock layout");
}

}  // namespace

Result<std::string> savedDockBytes(const plist::Dictionary& stored) {
  plist::Dictionary saved;
  for (const char* key : kSections) {
    // The value's type is not looked at: a section that is no array is written as it stands.
    if (const plist::Value* section = stored.find(key)) saved.append(key, *section);
  }
  if (saved.empty()) return Status::failure("the Dock preferences hold no tiles");
  const plist::Value value(std::move(saved));
  Result<std::string> bytes =
      plist::write(value, plist::xmlCanHold(value) ? plist::Format::kXml : plist::Format::kBinary);
  if (!bytes) return Status::failure("unable to read the Dock preferences");
  return bytes;
}

Result<DockChange> savedDockChange(std::string_view bytes) {
  Result<plist::Parsed> parsed = plist::parse(bytes);
  if (!parsed) return noSavedLayout();
  plist::Dictionary* file = parsed->value.asDictionary();
  if (file == nullptr) return noSavedLayout();
  DockChange change;
  for (const char* key : kSections) {
    bool saved = true;
    if (!file->modify(key, [&](plist::Value& section) {
          plist::Array* tiles = section.asArray();
          saved = tiles != nullptr && std::all_of(tiles->begin(), tiles->end(), [](const plist::Value& tile) {
                    return tile.asDictionary() != nullptr;
                  });
          if (saved) change.sections.emplace_back(key, std::move(*tiles));
        })) {
      continue;
    }
    if (!saved) return noSavedLayout();
  }
  if (change.sections.empty()) return noSavedLayout();
  return change;
}

DockChange keepingStoredRecords(DockChange saved, const plist::Dictionary& stored) {
  for (auto& [key, tiles] : saved.sections) {
    const plist::Array* old = stored.findArray(key);
    if (old == nullptr) continue;
    // Stored tiles by their hash, which no file can make meet (it is keyed),
    // each taken once.
    std::unordered_multimap<std::size_t, std::size_t> byHash;
    for (std::size_t j = old->size(); j-- > 0;) byHash.emplace(plist::hashValue((*old)[j]), j);
    for (plist::Value& tile : tiles) {
      auto [at, end] = byHash.equal_range(plist::hashValue(tile));
      while (at != end && !((*old)[at->second] == tile)) ++at;
      if (at == end) continue;
      tile = (*old)[at->second];
      byHash.erase(at);
    }
  }
  return saved;
}

}  // namespace ravlin
