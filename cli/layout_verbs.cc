// save, restore and apply: the Dock's tiles to a file and back, and the Dock
// brought to a described layout.
#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "dockproc/dock_process.h"
#include "edit/apply.h"
#include "edit/engine.h"
#include "layout/export.h"
#include "layout/layout.h"
#include "layout/saved_dock.h"

namespace ravlin {

namespace {

// A file name as a message quotes it: a newline or other control byte in
// the name must not break the message's one line.
std::string fileInMessage(std::string_view file) {
  return escapeField(file);
}

// The whole of the file the verb names, standard input for "-", read no
// further than one byte past maxBytes, so that an endless source fails at
// once. The file is the one the driver opened before the switch to -user's
// account, when it did. A failure's message is "FILE: REASON", the reason
// for a file over maxBytes being tooLarge when one is given.
Result<std::string> readNamedFile(const Platform& platform, const Invocation& invocation,
                                  std::size_t maxBytes, const std::string& tooLarge = {}) {
  const std::string_view file = invocation.arguments.front();
  FileContents contents = file == "-"             ? platform.terminal.readInput(maxBytes)
                          : invocation.openedFile ? invocation.openedFile->read(maxBytes)
                                                  : platform.files.readFile(file, maxBytes);
  if (contents.bytes) return std::move(*contents.bytes);
  const std::string& reason = contents.tooLarge && !tooLarge.empty() ? tooLarge : contents.error;
  return Status::failure(fileInMessage(file) + ": " + reason);
}

}  // namespace

int runSaveVerb(const Platform& platform, const Invocation& invocation) {
  const std::string_view file = invocation.arguments.front();
  Result<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  if (!stored) {
    reportFailure(platform.terminal, unreadableDockPreferences("save", stored.status()));
    return 1;
  }
  Result<std::string> bytes = savedDockBytes(*stored);
  if (!bytes) {
    platform.terminal.writeError(verbMessage("save", bytes.message()));
    return 1;
  }
  // A dry run or a check of save makes every check save makes and writes
  // nowhere: FILE is never opened, nor standard output written for "-", so
  // that its status is the one save would give.
  if (invocation.dryRun || invocation.check) {
    if (file == "-") return 0;
    const Status writable = platform.files.checkWriteFile(file);
    if (writable) return 0;
    platform.terminal.writeError(verbMessage("save", fileInMessage(file) + ": " + writable.message()));
    return 1;
  }
  if (file == "-") {
    if (platform.terminal.writeOutput(*bytes)) return 0;
    platform.terminal.writeError(verbMessage("save", "unable to write to standard output"));
    return 1;
  }
  const Status written = platform.files.writeFile(file, *bytes);
  if (written) return 0;
  platform.terminal.writeError(verbMessage("save", fileInMessage(file) + ": " + written.message()));
  return 1;
}

int runRestoreVerb(const Platform& platform, const Invocation& invocation) {
  const std::string_view file = invocation.arguments.front();
  // A saved Dock is never larger than the preferences file it came from.
  Result<std::string> bytes = readNamedFile(platform, invocation, kMaxPreferencesFileBytes);
  if (!bytes) {
    platform.terminal.writeError(verbMessage("restore", bytes.message()));
    return 1;
  }
  Result<DockChange> saved = savedDockChange(*bytes);
  if (!saved) {
    platform.terminal.writeError(verbMessage("restore", fileInMessage(file) + ": " + saved.message()));
    return 1;
  }
  return runAndTellDockChange(
      platform, changeSettings("restore", invocation),
      [&saved](const plist::Dictionary& stored, std::string& /*notes*/) -> Result<DockChange> {
        return keepingStoredRecords(*saved, stored);
      });
}

int runApplyVerb(const Platform& platform, const Invocation& invocation) {
  const std::string_view file = invocation.arguments.front();
  Result<std::string> bytes = readNamedFile(platform, invocation, kMaxLayoutBytes, layoutTooLargeReason());
  if (!bytes) {
    platform.terminal.writeError(verbMessage("apply", bytes.message()));
    return 1;
  }
  Result<Layout> reading = readLayout(*bytes, platform.users.homeFolder());
  if (!reading) {
    platform.terminal.writeError(verbMessage("apply", fileInMessage(file) + ": " + reading.message()));
    return 1;
  }
  const Layout& layout = *reading;
  return runAndTellDockChange(platform, changeSettings("apply", invocation),
                              [&](const plist::Dictionary& stored, std::string& notes) {
                                return planLayout(platform, layout, file, stored, notes);
                              });
}

int runExportVerb(const Platform& platform, const Invocation& /*invocation*/) {
  Result<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  if (!stored) {
    reportFailure(platform.terminal, unreadableDockPreferences("export", stored.status()));
    return 1;
  }
  const ExportedLayout exported = exportLayout(*stored, platform.users.homeFolder());
  platform.terminal.writeError(exported.messages);
  if (!platform.terminal.writeOutput(exported.json)) {
    platform.terminal.writeError(verbMessage("export", "unable to write to standard output"));
    return 1;
  }
  return exported.messages.empty() ? 0 : 1;
}

}  // namespace ravlin
