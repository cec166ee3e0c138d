#include "dock/messages.h"

#include "dock/constants.h"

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
  // verbMessage ends every line with a newline, so this drops exactly that.
  line.pop_back();
  return Status::failure(std::move(line));
}

Status missingSection(std::string_view sectionKey) {
  std::string line = missingSectionMessage(sectionKey);
  line.pop_back();
  return Status::failure(std::move(line));
}

Status unreadableDockPreferences(std::string_view verb, const Status& /*reason*/) {
  return verbFailure(verb, "unable to read the Dock preferences");
}

Status unwritableDockPreferences(const Status& /*reason*/) {
  return Status::failure("ravlin: unable to write the Dock preferences");
}

std::string_view sectionDisplayName(std::string_view key) {
  if (key == kPersistentAppsSection) return kAppsSectionName;
  if (key == kPersistentOthersSection) return kOthersSectionName;
  return key;
}

}  // namespace ravlin
