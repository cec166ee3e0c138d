// Feeds arbitrary bytes to the layout reader. Besides the sanitizers'
// findings, it stops on a refusal without a reason or of more than one line,
// and on a layout it accepted that holds what the reader promises to refuse.
#include "layout/layout.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using ravlin::LayoutEntry;

bool acceptable(const LayoutEntry& entry) {
  if (entry.target.find('\0') != std::string::npos) return false;
  if (entry.label && (entry.label->empty() || entry.label->find('\0') != std::string::npos)) return false;
  if (entry.kind == LayoutEntry::Kind::kPath && (entry.target.empty() || entry.target.front() != '/'))
    return false;
  if (entry.kind != LayoutEntry::Kind::kPath && (entry.optional || entry.folder.any())) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ravlin::Result<ravlin::Layout> reading = ravlin::readLayout(bytes, "/Users/u");
  if (!reading) {
    if (reading.message().empty() || reading.message().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  for (const ravlin::LayoutSection& section : reading->sections) {
    for (const LayoutEntry& entry : section.entries) {
      if (!acceptable(entry)) std::abort();
    }
  }
  return 0;
}
