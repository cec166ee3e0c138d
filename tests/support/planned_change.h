// A small Dock for the tests of the planners that place and move tiles,
// and what a planner makes of it.
#pragma once

#include "dock/constants.h"
#include "dock/new_tiles.h"
#include "edit/engine.h"
#include "tests/support/failure_line.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ravlin::testing {

using Labels = std::vector<std::string>;
using Sections = std::map<std::string, Labels>;  // by stored key

// Two tiles labelled Mail in the applications and one among the others; a
// url tile and a spacer, which move never selects.
inline plist::Dictionary smallDock() {
  plist::Dictionary dock;
  dock.set(kPersistentAppsSection,
           plist::Array{appTile("Editor", "/Applications/Editor.app", "com.example.editor"),
                        newSpacerTile(SpacerKind::kNormal),
                        appTile("Mail", "/Applications/Mail.app", "com.example.mail"),
                        appTile("Notes", "/Applications/Notes.app", "com.example.notes"),
                        appTile("Mail", "/Applications/Old Mail.app", "com.example.oldmail")});
  dock.set(kPersistentOthersSection, plist::Array{fileTile("Documents", "/Users/u/Documents", true),
                                                  fileTile("Mail", "/Users/u/Mail.txt"),
                                                  newUrlTile("https://intranet.example/", "Intranet"),
                                                  fileTile("Downloads", "/Users/u/Downloads", true)});
  dock.set("tilesize", plist::Value::integer(48));
  return dock;
}

// What a planner makes of the stored values: the messages, and the labels of
// each section that really changes.
struct Planned {
  bool ok = false;
  std::string messages;
  Sections changed;
};

inline Planned plan(const DockPlanner& planner, const plist::Dictionary& stored) {
  Planned planned;
  Result<DockChange> change = planner(stored, planned.messages);
  planned.messages += failureLine(change.status());
  planned.ok = change.ok();
  if (!change) return planned;
  EXPECT_TRUE(change->settings.empty());
  dropUnchanged(stored, *change);
  for (const auto& [key, tiles] : change->sections) planned.changed[key] = labelsOf(tiles);
  return planned;
}

// A planner's edit under the lock, the Dock left alone, with what the run
// prints written to the terminal as the engine tells it; true when it
// succeeded.
inline bool editAndTell(const Platform& platform, const ChangeSettings& settings,
                        const DockPlanner& planner) {
  std::string told;
  const Status edited = editUnderLock(platform, settings, planner, told);
  told += failureLine(edited);
  if (!told.empty()) platform.terminal.writeError(told);
  return edited.ok();
}

}  // namespace ravlin::testing
