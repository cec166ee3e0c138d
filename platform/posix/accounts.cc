#include "platform/posix/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <vector>

namespace ravlin {

namespace {

// The buffer grows while the entry does not fit, up to a size no sane
// database needs; past it the lookup fails rather than eat memory.
constexpr std::size_t kLongestEntry = std::size_t{1} << 20;

template <typename Lookup>
AccountLookup lookUp(Lookup lookup) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < kLongestEntry) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (found != nullptr) {
      return {AccountEntry{entry.pw_name, entry.pw_uid, entry.pw_gid,
                           entry.pw_dir != nullptr ? entry.pw_dir : ""},
              false};
    }
    // These say "no such entry" in one C library or another.
    const bool absent = error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM;
    return {std::nullopt, !absent};
  }
}

class RealAccountCalls final : public AccountCalls {
 public:
  AccountLookup byName(const std::string& name) override {
    return lookUp([&](passwd* entry, char* buffer, std::size_t size, passwd** found) {
      return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
    });
  }
  AccountLookup byId(uid_t uid) override {
    return lookUp([&](passwd* entry, char* buffer, std::size_t size, passwd** found) {
      return ::getpwuid_r(uid, entry, buffer, size, found);
    });
  }
  int initgroups(const char* user, gid_t group) override { return ::initgroups(user, group); }
  int setresgid(gid_t real, gid_t effective, gid_t saved) override {
    return ::setresgid(real, effective, saved);
  }
  int setresuid(uid_t real, uid_t effective, uid_t saved) override {
    return ::setresuid(real, effective, saved);
  }
  int setenv(const char* name, const char* value) override { return ::setenv(name, value, 1); }
  bool folderReachable(const char* path) override {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, R_OK | X_OK) == 0;
  }
};

// A user id written in decimal, within the ids an account can have.
std::optional<uid_t> decimalUserId(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // (uid_t)-1 is "no id" to the calls that set ids.
  if (error != std::errc() || end != text.data() + text.size() ||
      value >= std::numeric_limits<uid_t>::max()) {
    return std::nullopt;
  }
  return static_cast<uid_t>(value);
}

}  // namespace

AccountCalls& realAccountCalls() {
  static RealAccountCalls calls;
  return calls;
}

BecomeResult becomeAccount(AccountCalls& calls, std::string_view name) {
  // No account name holds a NUL, and the C calls would read a shorter name.
  if (name.find('\0') != std::string_view::npos) return BecomeResult::kNoAccount;
  // "+N" is the user id N whatever account names exist, as chown reads it:
  // a script holding a numeric owner cannot be turned to an account that
  // merely has that number as its name.
  const std::optional<uid_t> forcedId =
      name.starts_with('+') ? decimalUserId(name.substr(1)) : std::optional<uid_t>();
  AccountLookup lookup = forcedId ? calls.byId(*forcedId) : calls.byName(std::string(name));
  if (!forcedId && !lookup.entry && !lookup.failed) {
    if (std::optional<uid_t> uid = decimalUserId(name)) lookup = calls.byId(*uid);
  }
  if (lookup.failed) return BecomeResult::kFailed;
  if (!lookup.entry) return BecomeResult::kNoAccount;
  const AccountEntry& account = *lookup.entry;
  if (account.uid == 0) return BecomeResult::kSuperAccount;

  // Groups before ids: once the user id is given up, the groups can no
  // longer be changed.
  if (calls.initgroups(account.name.c_str(), account.gid) != 0) return BecomeResult::kFailed;
  if (calls.setresgid(account.gid, account.gid, account.gid) != 0) return BecomeResult::kFailed;
  if (calls.setresuid(account.uid, account.uid, account.uid) != 0) return BecomeResult::kFailed;
  // A system that let the super-user's id come back would make the rest of
  // the run root's in all but name.
  if (calls.setresuid(0, 0, 0) == 0) return BecomeResult::kFailed;

  if (calls.setenv("HOME", account.home.c_str()) != 0 || calls.setenv("USER", account.name.c_str()) != 0 ||
      calls.setenv("LOGNAME", account.name.c_str()) != 0) {
    return BecomeResult::kFailed;
  }
  // The account's files are found through its home; one it cannot reach
  // would only fail later, after part of the work.
  if (account.home.empty() || account.home.front() != '/' || !calls.folderReachable(account.home.c_str())) {
    return BecomeResult::kFailed;
  }
  return BecomeResult::kBecame;
}

}  // namespace ravlin
