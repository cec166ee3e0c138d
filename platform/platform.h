// Everything ravlin asks of the operating system, handed down explicitly.
#pragma once

#include "platform/bundles.h"
#include "platform/files.h"
#include "platform/preferences.h"
#include "platform/processes.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/users.h"

namespace ravlin {

struct Platform {
  PreferencesStore& preferences;
  BundleInfo& bundles;
  FileSystem& files;
  ProcessTable& processes;
  QuitEvents& quitEvents;
  Signals& signals;
  Users& users;
  Terminal& terminal;
};

}  // namespace ravlin
