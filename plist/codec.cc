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

ParseResult parse(const std::shared_ptr<const ByteSource>& source) {
  if (const unsigned char* bytes = source->inMemory()) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes), source->size()));
  }
  char magic[8] = {};
  const std::size_t n =
      source->size() < sizeof magic ? static_cast<std::size_t>(source->size()) : sizeof magic;
  const bool read = source->read(0, n, magic);
  if (read && std::string_view(magic, n) == "bplist00") return parseBinary(source);
  std::string bytes(static_cast<std::size_t>(source->size()), '\0');
  if (!read || !source->read(0, bytes.size(), bytes.data())) {
    ParseResult result;
    result.error = "the bytes could not be read";
    return result;
  }
  return parse(bytes);
}

std::string write(const Value& value, Format format) {
  return format == Format::kXml ? writeXml(value) : writeBinary(value);
}

}  // namespace ravlin::plist
