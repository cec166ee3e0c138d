#include "cli/top_level.h"

#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace ravlin {
namespace {

// Whatever escapes the driver is one line and status 1, never a process
// ended by std::terminate; what returns passes through untouched.
TEST(TopLevel, ReportsAnEscapingExceptionInOneLine) {
  static const struct {
    const char* name;
    void (*thrower)();
    const char* err;
  } cases[] = {
      {"a dictionary too large", [] { throw std::length_error("dictionary too large"); },
       "ravlin: internal error: dictionary too large\n"},
      {"memory exhausted", [] { throw std::bad_alloc(); }, "ravlin: internal error: std::bad_alloc\n"},
      {"a text of two lines", [] { throw std::runtime_error("first\nsecond"); },
       "ravlin: internal error: first second\n"},
      {"not an exception", [] { throw 7; }, "ravlin: internal error: unknown failure\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTerminal terminal;
    EXPECT_EQ(reportingInternalErrors(terminal,
                                      [&c]() -> int {
                                        c.thrower();
                                        return 0;
                                      }),
              1);
    EXPECT_EQ(terminal.err, c.err);
    EXPECT_EQ(terminal.out, "");
  }
  testing::FakeTerminal terminal;
  EXPECT_EQ(reportingInternalErrors(terminal, [] { return 2; }), 2);
  EXPECT_EQ(terminal.err, "");
}

}  // namespace
}  // namespace ravlin
