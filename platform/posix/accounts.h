// The super-user's switch to an account, step by step, behind an interface
// so that a test can fail any one step or let user id 0 come back. Internal
// to platform/posix.
#pragma once

#include "platform/users.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// What the switch takes from an account's entry in the account database.
struct AccountEntry {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};

// What a lookup in the account database found.
struct AccountLookup {
  std::optional<AccountEntry> entry;  // nullopt: no such account, or the lookup failed
  bool failed = false;                // the database could not be read
};

class AccountCalls {
 public:
  virtual ~AccountCalls() = default;

  // The entry by name or by user id; each blocks while the database is read.
  virtual AccountLookup byName(const std::string& name) = 0;
  virtual AccountLookup byId(uid_t uid) = 0;

  // Each is the POSIX call of the same name: 0, or -1 and errno.
  virtual int initgroups(const char* user, gid_t group) = 0;
  virtual int setresgid(gid_t real, gid_t effective, gid_t saved) = 0;
  virtual int setresuid(uid_t real, uid_t effective, uid_t saved) = 0;
  // Replaces any value the variable had.
  virtual int setenv(const char* name, const char* value) = 0;

  // Whether path is a folder that the real user id may read and enter.
  virtual bool folderReachable(const char* path) = 0;
};

// The real calls; lives for the whole process.
AccountCalls& realAccountCalls();

// Users::becomeAccount, made of calls.
BecomeResult becomeAccount(AccountCalls& calls, std::string_view name);

}  // namespace ravlin
