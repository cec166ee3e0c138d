// The pattern every edit of the Dock's sections follows: read a section into
// a working copy, collect the positions of the tiles to drop while walking it
// once, drop them in one step, write the copy back, synchronize.
#pragma once

#include "platform/platform.h"
#include "plist/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace ravlin {

class DockSection {
 public:
  // A working copy of the section stored under name in the Dock's
  // preferences; nullopt when the section is missing: no stored value, or a
  // value that is not an array. Reads the store, nothing else.
  static std::optional<DockSection> read(const Platform& platform, std::string_view name);

  const std::string& name() const { return name_; }
  const plist::Array& tiles() const { return tiles_; }

  // Marks the tile at position to be dropped; a position marked twice is
  // dropped once.
  void mark(std::size_t position) { marked_.insert(position); }
  // Drops every marked tile in one step; the others keep their order.
  void dropMarked();
  void append(plist::Value tile) { tiles_.push_back(std::move(tile)); }
  // For an edit that works the whole section out anew: hands the tiles
  // over, leaving the copy empty, and takes the new ones back. Marks are
  // dropped either way.
  plist::Array releaseTiles() {
    marked_.clear();
    return std::exchange(tiles_, plist::Array());
  }
  void assignTiles(plist::Array tiles) {
    marked_.clear();
    tiles_ = std::move(tiles);
  }

  // Sets the section in the store to the working copy, which is given up.
  // Nothing reaches the disk before synchronizeDock.
  void writeBack(const Platform& platform) &&;

 private:
  DockSection(std::string name, plist::Array tiles) : name_(std::move(name)), tiles_(std::move(tiles)) {}

  std::string name_;
  plist::Array tiles_;
  std::set<std::size_t> marked_;
};

// Makes what was written durable. On failure prints "ravlin: unable to write
// the Dock preferences" and gives false.
bool synchronizeDock(const Platform& platform);

// The Dock's date convention: an absolute time truncated toward zero to whole
// seconds; nullopt when the time has no such value (not finite, or beyond a
// signed 64-bit integer).
std::optional<std::int64_t> dockDateSeconds(double absoluteTime);

}  // namespace ravlin
