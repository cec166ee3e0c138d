// Reading and writing property lists in the binary ("bplist00") and XML
// formats. Pure functions over bytes: no file or other system access.
#pragma once

#include "base/status.h"
#include "plist/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin::plist {

enum class Format { kBinary, kXml };

struct Parsed {
  Value value;
  Format format = Format::kBinary;
};

// Reads either format, told apart by the "bplist00" magic. Malformed input,
// and a binary list whose values would take more than 32 times its size in
// memory, give a failure (its message names the format and the fault) in
// bounded time and memory, never a crash. Data values hold copies of their
// bytes.
Result<Parsed> parse(std::string_view bytes);

// The same from a snapshot of a file: a binary list's data values are
// slices of it, and keep it.
Result<Parsed> parse(const Snapshot& snapshot);

// The binary writer keeps everything: a 32-bit real stays 32-bit, an
// integer above 2^63-1 is written in 16 bytes, a string that is not ASCII as
// UTF-16 (a lone surrogate as it was read). Fails on a list of more objects
// than 32-bit references reach.
Result<std::string> writeBinary(const Value& value);

// Takes each piece of a written list, in order; false stops the writer.
using ByteSink = std::function<bool(std::string_view)>;

// The same bytes as writeBinary, handed to sink in pieces of bounded size as
// they are made, so that the whole list is never held as bytes. Fails, saying
// which, when sink gave false (nothing more is handed to it then), when the
// list holds more objects than 32-bit references reach (nothing is handed
// to it), or on an internal error (a piece may have been handed to it; the
// bytes are not a list).
Status writeBinary(const Value& value, const ByteSink& sink);

// What a write did, for tests and benchmarks: the slots of the sharing table
// looked at.
struct WriteCounts {
  std::uint64_t probes = 0;
};

// The same, its hash table keyed with seed, counting into counts (may be
// null). The bytes written do not depend on seed.
Status writeBinary(const Value& value, const ByteSink& sink, std::uint64_t seed, WriteCounts* counts);

// XML holds less than the binary format; see xmlCanHold. What it cannot hold
// is written the nearest way it can: a character XML 1.0 does not allow as
// U+FFFD, a date to the whole second within the years 1 to 9999. A UID is
// written, and read back, as the one-entry dictionary {"CF$UID": n}.
std::string writeXml(const Value& value);

Result<std::string> write(const Value& value, Format format);

// True when writeXml keeps the value exactly, up to the width of reals: every
// string and key is well-formed text of characters XML 1.0 allows, every date
// is a whole second within the years 1 to 9999, and no dictionary is one the
// reader would take for a UID.
bool xmlCanHold(const Value& value);

}  // namespace ravlin::plist
