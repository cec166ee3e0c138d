// The verb table: each verb's name, the value options it takes, how a run
// without its argument ends, its help and its handler. Adding a verb is a
// row here and a handler.
#pragma once

#include "cli/invocation.h"
#include "cli/options.h"
#include "dock/matcher.h"
#include "edit/engine.h"
#include "platform/platform.h"

#include <span>

namespace ravlin {

// -kind, -section and -at: what find, move, remove and set select by.
inline constexpr ValueOptions kSelectionOptions = kKindOption | kSectionOption | kAtOption;

using VerbHandler = int (*)(const Platform& platform, const Invocation& invocation);

// How the driver holds a verb to its command line.
enum class VerbChecks {
  // help: the parser's complaints are printed and the run goes on.
  kHelp,
  // add and remove: recognised by their beginning, they keep their own order
  // of checks and texts, but an option the parser cannot take (unknown,
  // ambiguous, or missing its value) ends the run after its line, since
  // going on would make the change a mistyped -dry-run or -check was
  // meant to prevent.
  kFirstEdit,
  // Every later verb: its whole name only, one line of its own for any
  // option or argument it cannot take, all checked before the handler.
  kStrict,
};

struct VerbEntry {
  const char* name;
  VerbHandler run;
  VerbChecks checks;
  void (*help)(Terminal& terminal);
  ValueOptions takes;  // the options whose values are checked
  ValueOptions needs;  // the options that must be given (checked before the argument)
  // The argument's name in "missing <ARG>", or nullptr when the verb needs none.
  const char* argument;
  // How many arguments its usage names; a strict verb refuses more.
  std::size_t maxArguments;
  int errorStatus;  // 1, or 2 for find
  // Its argument is a file it reads, opened before the switch to -user's
  // account.
  bool readsFile;
};

// In the order verbs are recognised: the first three by a word's beginning,
// the later ones by the whole word.
std::span<const VerbEntry> verbTable();

// The engine's settings for a verb's invocation.
ChangeSettings changeSettings(const char* verb, const Invocation& invocation);

// Runs the change (runDockChange) and prints what it gives back: its lines on
// standard error, a dry run's on standard output. The run's exit status.
int runAndTellDockChange(const Platform& platform, const ChangeSettings& settings,
                         const DockPlanner& planner);

// The selection options of an invocation.
SelectionScope selectionScope(const Invocation& invocation);

// The argument of a verb that selects tiles: nullopt when it was left out
// (every tile the scope takes); bytes that make no string name nothing, as
// an empty argument does.
std::optional<std::string> selectionItem(const Platform& platform, const Invocation& invocation);

// Handlers of the first verbs (cli/edit_verbs.cc).
int runHelpVerb(const Platform& platform, const Invocation& invocation);
int runAddVerb(const Platform& platform, const Invocation& invocation);
int runRemoveVerb(const Platform& platform, const Invocation& invocation);

// The reading verbs (cli/read_verbs.cc).
int runListVerb(const Platform& platform, const Invocation& invocation);
int runFindVerb(const Platform& platform, const Invocation& invocation);
// Handlers of the verbs that shape the Dock (cli/shape_verbs.cc).
int runMoveVerb(const Platform& platform, const Invocation& invocation);
int runSpacerVerb(const Platform& platform, const Invocation& invocation);
int runLinkVerb(const Platform& platform, const Invocation& invocation);
// save, restore and apply (cli/layout_verbs.cc).
int runSaveVerb(const Platform& platform, const Invocation& invocation);
int runRestoreVerb(const Platform& platform, const Invocation& invocation);
int runApplyVerb(const Platform& platform, const Invocation& invocation);
int runExportVerb(const Platform& platform, const Invocation& invocation);
// set (cli/shape_verbs.cc).
int runSetVerb(const Platform& platform, const Invocation& invocation);

}  // namespace ravlin
