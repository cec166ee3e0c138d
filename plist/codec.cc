/*
 * Picks a reader by the list's first bytes, binary for "bplist00" and XML for what lacks the
 * "bplist" prefix, and a writer by the requested format.
 */
#include "plist/codec.h"

#include "plist/formats.h"

#include <string>

namespace ravlin::plist {

Result<Parsed> parse(std::string_view bytes) {
  if (bytes.substr(0, 6) == "bplist") {
    // Another version such as "bplist01" fails here, so the XML reader never sees it.
    if (bytes.substr(0, 8) != "bplist00") return Status::failure("binary property list: unsupported version");
    return parseBinary(bytes);
  }
  return parseXml(bytes);
}

Result<Parsed> parse(const Snapshot& snapshot) {
  const std::string_view bytes = *snapshot;
  if (bytes.substr(0, 8) == "bplist00") return parseBinary(snapshot);
  return parse(bytes);
}

Result<std::string> write(const Value& value, Format format) {
  if (format == Format::kXml) return writeXml(value);
  return writeBinary(value);
}

}  // namespace ravlin::plist
