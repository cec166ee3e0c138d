// Reading and writing property lists in the binary ("bplist00") and XML
// formats. Pure functions over bytes: no file or other system access.
#pragma once

#include "platform/plist/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ravlin::plist {

enum class Format { kBinary, kXml };

struct ParseResult {
  std::optional<Value> value;  // nullopt on failure
  Format format = Format::kBinary;
  std::string error;  // why it failed; empty on success
};

// Reads either format, told apart by the "bplist00" magic. Malformed input
// gives a failure in bounded time and memory, never a crash.
ParseResult parse(std::string_view bytes);

std::string writeBinary(const Value& value);
std::string writeXml(const Value& value);
std::string write(const Value& value, Format format);

}  // namespace ravlin::plist
