// The verbs that shape the Dock: move, spacer, link and set. Each checks its
// argument before anything is read, then hands its planner to the change
// engine, which leaves the Dock alone when nothing changes.
#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/constants.h"
#include "dock/messages.h"
#include "dockproc/dock_process.h"
#include "edit/engine.h"
#include "edit/link.h"
#include "edit/move.h"
#include "edit/set.h"
#include "edit/spacer.h"
#include "platform/paths.h"
#include "platform/terminal.h"

#include <string>

namespace ravlin {

int runMoveVerb(const Platform& platform, const Invocation& invocation) {
  Result<DockPlanner> planner = movePlanner(platform, selectionItem(platform, invocation), invocation.options,
                                            selectionScope(invocation), *invocation.position);
  if (!planner) {
    reportFailure(platform.terminal, planner.status());
    return 1;
  }
  return runAndTellDockChange(platform, changeSettings("move", invocation), *planner);
}

int runSpacerVerb(const Platform& platform, const Invocation& invocation) {
  SpacerKind kind = SpacerKind::kNormal;
  if (!invocation.arguments.empty()) {
    const std::string_view word = invocation.arguments.front();
    std::optional<SpacerKind> named = spacerKindNamed(word);
    if (!named) {
      platform.terminal.writeError(verbMessage("spacer", "invalid kind \"" + escapeField(word) + "\""));
      return 1;
    }
    kind = *named;
  }
  return runAndTellDockChange(platform, changeSettings("spacer", invocation),
                              spacerPlanner(kind, invocation.section.value_or(kPersistentAppsSection),
                                            invocation.position.value_or(Position{})));
}

int runLinkVerb(const Platform& platform, const Invocation& invocation) {
  std::string url(invocation.arguments.front());
  if (!paths::isAbsoluteURI(url)) {
    platform.terminal.writeError(verbMessage("link", "not an absolute URL"));
    return 1;
  }
  std::string label = invocation.label.value_or(url);
  return runAndTellDockChange(
      platform, changeSettings("link", invocation),
      linkPlanner(std::move(url), std::move(label), invocation.section.value_or(kPersistentOthersSection),
                  invocation.position.value_or(Position{})));
}

int runSetVerb(const Platform& platform, const Invocation& invocation) {
  SetChoices choices{invocation.label, FolderOptions{invocation.view, invocation.display, invocation.sort}};
  if (choices.empty()) {
    platform.terminal.writeError(verbMessage("set", "nothing to set"));
    return 1;
  }
  Result<DockPlanner> planner = setPlanner(platform, selectionItem(platform, invocation), invocation.options,
                                           selectionScope(invocation), std::move(choices));
  if (!planner) {
    reportFailure(platform.terminal, planner.status());
    return 1;
  }
  return runAndTellDockChange(platform, changeSettings("set", invocation), *planner);
}

}  // namespace ravlin
