// A parsed command line, as every verb's handler receives it.
#pragma once

#include "dock/constants.h"
#include "dock/words.h"
#include "edit/positions.h"
#include "platform/files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

struct Invocation {
  std::string_view verb;                    // the verb's name as the verb table has it
  std::vector<std::string_view> arguments;  // what followed the verb, options taken out, in order
  ItemOptions options{};                    // kNoDuplicateOption, kBundleIdentifierOption, kRegexOption bits
  bool help = false;
  bool noKill = false;
  bool dryRun = false;
  bool json = false;
  bool check = false;    // work the change out, write nothing, tell by the status whether it would change
  bool version = false;  // answered by the driver before any verb
  // The message for the first option value that did not parse; empty when
  // every value the verb takes is good.
  std::string valueError;

  // The values of the options the verb takes, checked before the handler
  // runs; each is set only when its option was given.
  std::optional<Position> position;
  std::optional<std::string> label;
  std::optional<std::int64_t> view;
  std::optional<std::int64_t> display;
  std::optional<std::int64_t> sort;
  std::optional<std::string> section;  // the stored key, "persistent-apps" or "persistent-others"
  std::optional<std::string> kind;     // -kind: list's KIND word or "any", never empty
  std::optional<std::size_t> at;       // -at: a position from 1
  std::optional<double> waitSeconds;
  std::optional<std::string> user;  // the account -user names; the driver has acted on it
  // The file a verb reads, when the driver opened it before the switch to
  // -user's account, so that it is opened with the super-user's rights and
  // read with the account's.
  std::shared_ptr<OpenedFile> openedFile;
};

}  // namespace ravlin
