#include "plist/codec.h"

#include "plist/formats.h"

#include <string>

namespace ravlin::plist {

ParseResult parse(std::string_view bytes) {
  if (bytes.substr(0, 6) == "bplist") {
    if (bytes.substr(0, 8) != "bplist00") {
      ParseResult result;
      result.error = "binary property list: unsupported version";
      return result;
    }
    return parseBinary(bytes);
  }
  return parseXml(bytes);
}

ParseResult parse(const Snapshot& snapshot) {
  const std::string_view bytes = *snapshot;
  if (bytes.substr(0, 8) == "bplist00") return parseBinary(snapshot);
  return parse(bytes);
}

std::string write(const Value& value, Format format) {
  return format == Format::kXml ? writeXml(value) : writeBinary(value);
}

}  // namespace ravlin::plist
