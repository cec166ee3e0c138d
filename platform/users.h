// User ids of the calling process, and the super-user's switch to an account.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravlin {

// How becomeAccount ended.
enum class BecomeResult {
  kBecame,        // the process is the account's now, for good
  kNoAccount,     // no such account; nothing was changed
  kSuperAccount,  // the account's user id is 0; nothing was changed
  kFailed,        // the database could not be read, or the switch failed part way
};

class Users {
 public:
  virtual ~Users() = default;
  // Never fail.
  virtual std::uint32_t realUserId() = 0;
  virtual std::uint32_t effectiveUserId() = 0;
  // The caller's home folder: HOME when it is an absolute path, else the
  // home of the caller's passwd entry; empty when neither gives one.
  virtual std::string homeFolder() = 0;

  // For a caller whose real and effective user ids are both 0: makes the
  // process the account's, with no way back. The account is looked up in the
  // account database by name, or, when no account has that name and it is a
  // decimal number, by user id; "+" and a decimal number is that user id
  // alone, never a name. Nothing is changed when there is none
  // (kNoAccount), when its user id is 0 (kSuperAccount) or when the database
  // cannot be read (kFailed). Otherwise, in this
  // order: where the system keeps a login context per user (on macOS, the
  // per-user bootstrap namespace in which the account's preferences daemon
  // and Dock run), the process enters the account's, which only the
  // super-user may; the supplementary groups become the account's (its
  // group-database memberships and its primary group); the real, effective
  // and saved group ids its group; the real, effective and saved user ids its
  // user id. Then the process checks that user id 0 cannot be taken back,
  // sets HOME, USER and LOGNAME from the account's entry, and checks that its
  // home folder is an absolute path to a folder that the account may read
  // and enter. Any step that fails, that check included, gives kFailed at
  // once; the process may then hold some of the account's ids and no longer
  // all of the super-user's, so the caller must end without reading or
  // writing anything. Does not block beyond the account database's lookups;
  // writes no message.
  virtual BecomeResult becomeAccount(std::string_view name) = 0;
};

}  // namespace ravlin
