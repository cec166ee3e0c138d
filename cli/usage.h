// The usage and help texts, each written to standard error in one piece.
#pragma once

#include "platform/terminal.h"

#include <string>
#include <string_view>

namespace ravlin {

void usage(Terminal& terminal);
// reason is written as it is, a "%" included.
void usage_verb(Terminal& terminal, std::string_view reason);
void usage_help(Terminal& terminal);
void usage_add(Terminal& terminal);
void usage_add_missing_object(Terminal& terminal);
void usage_remove(Terminal& terminal);
void usage_remove_missing_object(Terminal& terminal);
// What usage_add and usage_remove write, for a caller that prints it later.
std::string usageAddText();
std::string usageRemoveText();

// The help of the verbs that came after the first three.
void usage_list(Terminal& terminal);
void usage_find(Terminal& terminal);
void usage_move(Terminal& terminal);
void usage_spacer(Terminal& terminal);
void usage_link(Terminal& terminal);
void usage_save(Terminal& terminal);
void usage_restore(Terminal& terminal);
void usage_apply(Terminal& terminal);
void usage_set(Terminal& terminal);
void usage_export(Terminal& terminal);

}  // namespace ravlin
