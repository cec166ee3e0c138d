#include "cli/driver.h"

#include "tests/support/cli_cases.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using testing::FakePlatform;

int runDriver(FakePlatform& fake, const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"ravlin"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return ravlinMain(fake.platform(), static_cast<int>(storage.size()), argv.data());
}

// The option parser keeps state between calls; running every case in one
// process shows that the driver starts it afresh each time.
TEST(Driver, AnswersEveryCommandLineWithoutAnEdit) {
  for (const auto& c : testing::cliCasesWithoutEdit()) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    ::testing::internal::CaptureStderr();  // the parser's own diagnostics
    int status = runDriver(fake, c.args);
    std::string parserOutput = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    if (c.parserDiagnostic != nullptr) {
      EXPECT_NE(parserOutput.find(c.parserDiagnostic), std::string::npos) << parserOutput;
    } else {
      EXPECT_EQ(parserOutput, "");
    }
    EXPECT_TRUE(fake.processes.walks == 0 && fake.signals.sent.empty() && fake.quitEvents.sent.empty())
        << "the Dock was touched";
    EXPECT_TRUE(fake.preferences.calls.empty()) << "the preferences were touched";
  }
}

TEST(Driver, RefusesTheSuperUserBeforeAnythingElse) {
  static const struct {
    const char* name;
    std::uint32_t uid;
    std::uint32_t euid;
    std::vector<std::string> args;
  } cases[] = {
      {"real root, help", 0, 0, {"help"}},
      {"effective root only", 501, 0, {"add", "-no-kill", "/Applications/Editor.app"}},
      {"real root only", 0, 501, {"remove", "Editor"}},
      {"no arguments", 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.users.uid = c.uid;
    fake.users.euid = c.euid;
    EXPECT_EQ(runDriver(fake, c.args), 1);
    EXPECT_EQ(fake.terminal.err, testing::kSuperUserText);
    EXPECT_TRUE(fake.preferences.calls.empty());
    EXPECT_EQ(fake.processes.walks, 0);
  }
}

}  // namespace
}  // namespace ravlin
