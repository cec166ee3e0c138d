// A described layout of the Dock, as apply reads it: JSON or a property list
// of the same shape, checked whole before the Dock is looked at.
#pragma once

#include "base/status.h"
#include "dock/new_tiles.h"
#include "plist/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravlin {

// Real layouts hold tens of entries; anything this large is a wrong file.
inline constexpr std::size_t kMaxLayoutBytes = std::size_t{1} << 20;

struct LayoutEntry {
  enum class Kind { kPath, kUrl, kSpacer };
  Kind kind = Kind::kPath;
  // kPath: an absolute path, "~/" already replaced by the home folder;
  // kUrl: the URL as given. Neither holds a NUL byte.
  std::string target;
  SpacerKind spacer = SpacerKind::kNormal;
  std::optional<std::string> label;  // never empty
  bool optional = false;             // kPath only
  // A folder's options (kPath in "persistent-others" only).
  FolderOptions folder;
};

struct LayoutSection {
  const char* key;  // kPersistentAppsSection or kPersistentOthersSection
  std::vector<LayoutEntry> entries;
};

struct Layout {
  // The sections the file names, apps first.
  std::vector<LayoutSection> sections;
  // Top-level values to set, in the file's order: booleans, strings,
  // integers and finite reals, as given; none for a key to remove (JSON's
  // null).
  std::vector<std::pair<std::string, std::optional<plist::Value>>> settings;
};

// The reason readLayout gives for a file over kMaxLayoutBytes.
std::string layoutTooLargeReason();

// Reads a layout: a property list when bytes begin with "bplist" or their
// first character other than white space is "<", JSON otherwise. Refuses,
// with the reason: a file over kMaxLayoutBytes or empty; malformed JSON
// (with its line and column), duplicate keys, nulls but as a setting's
// value, numbers that do not
// fit 64 bits or are not finite, nesting deeper than any layout needs; an
// unreadable property list; unknown keys, values of the wrong kind, paths
// neither absolute nor under "~/", NUL bytes in paths, labels and URLs, URLs
// without a scheme, and the same path or URL twice in a section. Never
// throws; bounded in time and memory by the size of bytes. The failure's
// message is the reason alone, for the caller to put after the file's name.
Result<Layout> readLayout(std::string_view bytes, std::string_view homeFolder);

// A key that is the same for any two paths that comparePaths finds to
// name the same item (and rarely for others), for finding such paths
// without comparing each with each.
std::string itemPathKey(std::string_view path);

}  // namespace ravlin
