#include "dock/messages.h"

#include "dock/constants.h"
#include "plist/text.h"

namespace ravlin {

std::string verbMessage(std::string_view verb, std::string_view text) {
  std::string line = "ravlin: ";
  line += verb;
  line += ": ";
  line += text;
  line += '\n';
  return line;
}

std::string missingSectionMessage(std::string_view sectionKey) {
  return "ravlin: missing section \"" + std::string(sectionKey) + "\"\n";
}

Status verbFailure(std::string_view verb, std::string_view text) {
  std::string line = verbMessage(verb, text);
  line.pop_back();
  return Status::failure(std::move(line));
}

Status missingSection(std::string_view sectionKey) {
  std::string line = missingSectionMessage(sectionKey);
  line.pop_back();
  return Status::failure(std::move(line));
}

std::string_view sectionDisplayName(std::string_view key) {
  if (key == kPersistentAppsSection) return kAppsSectionName;
  if (key == kPersistentOthersSection) return kOthersSectionName;
  return key;
}

std::string escapeField(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // A terminal or a script reading the line as UTF-8 would stumble on a
  // bad byte; it reads U+FFFD, as in the JSON forms.
  std::string repaired;
  if (!plist::isUtf8(text)) {
    repaired = plist::utf8Repaired(text);
    text = repaired;
  }
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          escaped += "\\x";
          escaped += kHex[byte >> 4];
          escaped += kHex[byte & 0xF];
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

}  // namespace ravlin
