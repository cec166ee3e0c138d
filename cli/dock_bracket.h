// The Dock restart around an edit, as the verbs' handlers use it.
#pragma once

#include "cli/invocation.h"
#include "platform/platform.h"
#include "edit/engine.h"

#include <functional>

namespace ravlin {

// Quits the Dock and freezes its successor, runs edit, then lets the Dock
// go and ends it; with noKill only runs edit. The status is 1 when the
// Dock could not be handled or the edit failed.
int runInDockBracket(const Platform& platform, bool noKill, const std::function<bool()>& edit);

// The bracket that the change engine uses.
DockBracket dockBracket(const Platform& platform);

// The engine's settings for a verb's invocation.
ChangeSettings changeSettings(const char* verb, const Invocation& invocation);

}  // namespace ravlin
