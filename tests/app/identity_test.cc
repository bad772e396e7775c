#include <gtest/gtest.h>

#include <string>

#include "app/identity.h"

namespace {

TEST(Identity, FirstLineCutToTheField) {
  struct CASE {
    const char* value;
    std::string expected;
  } cases[] = {
      {nullptr, "Joe Sysop"},
      {"", "Joe Sysop"},
      {"\nsecond", "Joe Sysop"},
      {"Ann Operator", "Ann Operator"},
      {"Ann\nOperator", "Ann"},
      {"Ann\r\nOperator", "Ann"},
      {"  spaced  ", "  spaced  "},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    char out[81];
    identity_text(out, sizeof out, c.value, "Joe Sysop");
    EXPECT_EQ(out, c.expected);
  }
  const std::string long_name(100, 'x');
  char sysop[81], bbs[51];
  identity_text(sysop, sizeof sysop, long_name.c_str(), "Joe Sysop");
  identity_text(bbs, sizeof bbs, long_name.c_str(), "Unnamed BBS");
  EXPECT_EQ(std::string(sysop), long_name.substr(0, 80));
  EXPECT_EQ(std::string(bbs), long_name.substr(0, 50));
}

}  // namespace
