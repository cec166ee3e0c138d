#include "platform/posix/accounts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace ravlin {
namespace {

// The account database and the calls that set ids, in memory; every call is
// written down, and any one can be made to fail.
class RecordingCalls final : public AccountCalls {
 public:
  // The call is logged before databaseFails is looked at, so even a failed lookup leaves one line,
  // the single step expected in the unreadable database case.
  AccountLookup byName(const std::string& name) override {
    journal.push_back("byName " + name);
    if (databaseFails) return {std::nullopt, true};
    for (const AccountEntry& a : accounts) {
      if (a.name == name) return {a, false};
    }
    // No entry with failed still false means "absent", the one answer after which becomeAccount
    // tries the name as a decimal id.
    return {};
  }
  // The journal shows the parsed number, not the text asked for: "000" is logged as "byId 0".
  AccountLookup byId(uid_t uid) override {
    journal.push_back("byId " + std::to_string(uid));
    for (const AccountEntry& a : accounts) {
      if (a.uid == uid) return {a, false};
    }
    return {};
  }
  int initgroups(const char* user, gid_t group) override {
    return step("initgroups " + std::string(user) + " " + std::to_string(group));
  }
  int setresgid(gid_t r, gid_t e, gid_t s) override {
    return step("setresgid " + std::to_string(r) + " " + std::to_string(e) + " " + std::to_string(s));
  }
  int setresuid(uid_t r, uid_t e, uid_t s) override {
    // The refusal below depends on the id asked for and not on earlier calls; that the ids were
    // given up first is shown by the journal's order.
    const std::string call =
        "setresuid " + std::to_string(r) + " " + std::to_string(e) + " " + std::to_string(s);
    // Once the ids are given up, asking for 0 back fails, as the system does.
    if (r == 0 && !rootComesBack) {
      // Logged here because step would answer 0 for a call that is not in failing.
      journal.push_back(call);
      return -1;
    }
    // With rootComesBack set, a request for 0 reaches this line and succeeds, which becomeAccount
    // must report as kFailed.
    return step(call);
  }
  int setenv(const char* name, const char* value) override {
    return step("setenv " + std::string(name) + " " + value);
  }
  bool folderReachable(const char* path) override { return step("reachable " + std::string(path)) == 0; }

  // Logs first and then decides, so a failing call is itself the last line of the journal. The
  // match is on the whole text, arguments included.
  int step(const std::string& call) {
    journal.push_back(call);
    return failing.count(call) != 0 ? -1 : 0;
  }

  // Ids are distinct, so the first match in byId is the only one. Asking for "1000" must give uid
  // 1001 by name; trying the id first would give bob.
  std::vector<AccountEntry> accounts = {
      {"root", 0, 0, "/root"},
      {"ada", 501, 20, "/Users/ada"},
      {"1000", 1001, 20, "/Users/digits"},  // a name that reads as another account's id
      {"bob", 1000, 30, "/Users/bob"},
      {"nohome", 502, 20, ""},
      {"relative", 503, 20, "Users/relative"},
  };
  bool databaseFails = false;
  bool rootComesBack = false;
  // Whole journal lines, such as "setresgid 20 20 20".
  std::set<std::string> failing;
  std::vector<std::string> journal;
};

// The nine calls of a successful switch to ada. Positions matter: the failure cases take the first
// few lines as their expected journal, so adding or moving a step changes their counts too.
const std::vector<std::string> kAdaSwitch = {
    "byName ada",           "initgroups ada 20",      "setresgid 20 20 20", "setresuid 501 501 501",
    "setresuid 0 0 0",      "setenv HOME /Users/ada", "setenv USER ada",    "setenv LOGNAME ada",
    "reachable /Users/ada",
};

// Groups, then group, then user; the way back tried and refused; the
// environment from the entry; and the home checked as the account.
TEST(AccountSwitch, BecomesTheAccountInOrder) {
  static const struct {
    const char* name;
    const char* asked;
    std::vector<std::string> journal;
  } cases[] = {
      {"by name", "ada", kAdaSwitch},
      {"by user id: the entry's name is set",
       "501",
       {"byName 501", "byId 501", "initgroups ada 20", "setresgid 20 20 20", "setresuid 501 501 501",
        "setresuid 0 0 0", "setenv HOME /Users/ada", "setenv USER ada", "setenv LOGNAME ada",
        "reachable /Users/ada"}},
      {"a name wins over an id",
       "1000",
       {"byName 1000", "initgroups 1000 20", "setresgid 20 20 20", "setresuid 1001 1001 1001",
        "setresuid 0 0 0", "setenv HOME /Users/digits", "setenv USER 1000", "setenv LOGNAME 1000",
        "reachable /Users/digits"}},
      {"+N is the user id alone",
       "+1000",
       {"byId 1000", "initgroups bob 30", "setresgid 30 30 30", "setresuid 1000 1000 1000", "setresuid 0 0 0",
        "setenv HOME /Users/bob", "setenv USER bob", "setenv LOGNAME bob", "reachable /Users/bob"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCalls calls;
    EXPECT_EQ(becomeAccount(calls, c.asked), BecomeResult::kBecame);
    EXPECT_EQ(calls.journal, c.journal);
  }
}

// Nothing is changed for a name that finds no account or finds the
// super-user; out-of-range numbers are names, not ids, and "+N" is an id.
TEST(AccountSwitch, ChangesNothingWithoutAnAccountToBecome) {
  static const struct {
    const char* name;
    std::string asked;
    BecomeResult result;
    std::vector<std::string> journal;
  } cases[] = {
      {"unknown name", "nobody-here", BecomeResult::kNoAccount, {"byName nobody-here"}},
      {"empty name", "", BecomeResult::kNoAccount, {"byName "}},
      {"unknown id", "777", BecomeResult::kNoAccount, {"byName 777", "byId 777"}},
      {"the largest id", "4294967294", BecomeResult::kNoAccount, {"byName 4294967294", "byId 4294967294"}},
      {"the id that means none", "4294967295", BecomeResult::kNoAccount, {"byName 4294967295"}},
      {"past 32 bits", "4294967296", BecomeResult::kNoAccount, {"byName 4294967296"}},
      {"past 64 bits",
       "99999999999999999999999",
       BecomeResult::kNoAccount,
       {"byName 99999999999999999999999"}},
      {"+N with no such id", "+777", BecomeResult::kNoAccount, {"byId 777"}},
      {"a plus sign alone", "+", BecomeResult::kNoAccount, {"byName +"}},
      {"a plus sign twice", "++501", BecomeResult::kNoAccount, {"byName ++501"}},
      {"negative", "-1", BecomeResult::kNoAccount, {"byName -1"}},
      {"spaced", " 501", BecomeResult::kNoAccount, {"byName  501"}},
      {"holds a NUL", std::string("ada\0x", 5), BecomeResult::kNoAccount, {}},
      {"the super-user by name", "root", BecomeResult::kSuperAccount, {"byName root"}},
      {"the super-user by id", "0", BecomeResult::kSuperAccount, {"byName 0", "byId 0"}},
      {"the super-user by +0", "+0", BecomeResult::kSuperAccount, {"byId 0"}},
      {"leading zeros are still 0", "000", BecomeResult::kSuperAccount, {"byName 000", "byId 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCalls calls;
    EXPECT_EQ(becomeAccount(calls, c.asked), c.result);
    EXPECT_EQ(calls.journal, c.journal);
  }
}

// Each step that fails stops the switch there: nothing after it is tried.
TEST(AccountSwitch, StopsAtTheFirstStepThatFails) {
  static const struct {
    const char* name;
    const char* asked;
    const char* failing;  // nullptr: see the flags
    bool databaseFails;
    bool rootComesBack;
    // Counts the failing call itself: setresgid is the third line of kAdaSwitch, so its case has
    // 3. When the super-user's id comes back, the fifth call succeeds and the switch still ends
    // there.
    std::ptrdiff_t steps;  // how much of the switch's journal was made
  } cases[] = {
      {"the database cannot be read", "ada", nullptr, true, false, 1},
      {"the groups", "ada", "initgroups ada 20", false, false, 2},
      {"the group", "ada", "setresgid 20 20 20", false, false, 3},
      {"the user", "ada", "setresuid 501 501 501", false, false, 4},
      {"the super-user's id comes back", "ada", nullptr, false, true, 5},
      {"HOME", "ada", "setenv HOME /Users/ada", false, false, 6},
      {"LOGNAME", "ada", "setenv LOGNAME ada", false, false, 8},
      {"a home the account cannot reach", "ada", "reachable /Users/ada", false, false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCalls calls;
    // A std::string cannot be made from nullptr, so the cases driven by flags insert nothing.
    if (c.failing != nullptr) calls.failing.insert(c.failing);
    calls.databaseFails = c.databaseFails;
    calls.rootComesBack = c.rootComesBack;
    EXPECT_EQ(becomeAccount(calls, c.asked), BecomeResult::kFailed);
    EXPECT_EQ(calls.journal, std::vector<std::string>(kAdaSwitch.begin(), kAdaSwitch.begin() + c.steps));
  }
}

// folderReachable would answer true for these homes, so kFailed can come only from the check of
// the path's form. That check runs after the ids and the environment are set, so the journals are
// not empty.
TEST(AccountSwitch, RefusesAHomeThatIsNotAnAbsolutePath) {
  for (const char* name : {"nohome", "relative"}) {
    SCOPED_TRACE(name);
    RecordingCalls calls;
    EXPECT_EQ(becomeAccount(calls, name), BecomeResult::kFailed);
    // rfind with position 0 tests for a prefix: it gives 0 when the line starts with "reachable",
    // and npos otherwise.
    for (const std::string& call : calls.journal) EXPECT_NE(call.rfind("reachable", 0), 0U) << call;
  }
}

}  // namespace
}  // namespace ravlin
