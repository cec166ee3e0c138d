// The POSIX services that make up posixPlatform(). Each lives in its own file
// under platform/posix/.
#pragma once

#include "platform/platform.h"

namespace ravlin {

PreferencesStore& posixPreferencesStore();
BundleInfo& posixBundleInfo();
FileSystem& posixFileSystem();
ProcessTable& posixProcessTable();
QuitEvents& posixQuitEvents();
Signals& posixSignals();
Users& posixUsers();
Terminal& posixTerminal();

}  // namespace ravlin
