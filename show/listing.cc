/*
 * Builds the printed line of a tile from its summary, escaping the stored fields so that a tab or
 * newline in them cannot split it.
 */
#include "show/listing.h"

#include "dock/messages.h"
#include "dock/tile.h"

namespace ravlin {

std::string listLine(std::string_view sectionKey, std::size_t position, const plist::Value& tile) {
  const TileSummary summary = summarizeTile(tile);
  std::string line(sectionDisplayName(sectionKey));
  line += '\t';
  line += std::to_string(position);
  line += '\t';
  line += escapeField(summary.kind);
  line += '\t';
  // A missing label prints like an empty one.
  line += escapeField(summary.label.value_or(""));
  line += '\t';
  line += escapeField(summary.location());
  line += '\n';
  return line;
}

}  // namespace ravlin
