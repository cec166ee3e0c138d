// PLACEHOLDER: replaced by the real path operations.
#include "platform/paths.h"

namespace ravlin::paths {
std::string lastPathComponent(std::string_view path) {
  return std::string(path);
}
std::string pathExtension(std::string_view) {
  return {};
}
std::string deletingPathExtension(std::string_view component) {
  return std::string(component);
}
bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
  return a == b;
}
int compareNumerically(std::string_view a, std::string_view b) {
  return a.compare(b);
}
std::string fileURLStringForPath(std::string_view path, bool) {
  return "file://" + std::string(path);
}
std::optional<std::string> pathFromURLString(std::string_view) {
  return std::nullopt;
}
}  // namespace ravlin::paths
