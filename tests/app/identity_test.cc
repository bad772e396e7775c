/*
 * Checks how identity_text turns an optional outside value into a name that fits a fixed field. It
 * keeps the first line only, converts UTF-8 to CP437, cuts to the buffer size less the NUL, and
 * uses the given default when nothing is left.
 */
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
  // The size passed in includes the NUL, so 100 characters become 80 in an 81-byte buffer and 50
  // in a 51-byte one.
  const std::string long_name(100, 'x');
  char sysop[81], bbs[51];
  identity_text(sysop, sizeof sysop, long_name.c_str(), "Joe Sysop");
  identity_text(bbs, sizeof bbs, long_name.c_str(), "Unnamed BBS");
  EXPECT_EQ(std::string(sysop), long_name.substr(0, 80));
  EXPECT_EQ(std::string(bbs), long_name.substr(0, 50));
}

// The limits count CP437 characters: 50 two-byte letters fill the BBS name.
TEST(Identity, Utf8BecomesCp437BeforeTheCut) {
  struct CASE {
    std::string value;
    std::string sysop, bbs;
  } cases[] = {
      {"Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m", "Bj\x94rn \x8Fngstr\x94m", "Bj\x94rn \x8Fngstr\x94m"},
      {"Caf\xC3\xA9 \xC3\x96ver\nline two", "Caf\x82 \x99ver", "Caf\x82 \x99ver"},
      {"Bj\x94rn", "Bj\x94rn", "Bj\x94rn"},  // already CP437
      {"\xEF\xBB\xBF", "Joe Sysop", "Unnamed BBS"},
  };
  // 90 letters of two bytes each. A cut made before the conversion would leave 40 letters of the
  // first 80 bytes; the 80 expected below show that it comes after.
  std::string wide;
  for (int i = 0; i < 90; ++i) wide += "\xC3\xA5";
  for (const CASE& c : cases) {
    char sysop[81], bbs[51];
    identity_text(sysop, sizeof sysop, c.value.c_str(), "Joe Sysop");
    identity_text(bbs, sizeof bbs, c.value.c_str(), "Unnamed BBS");
    EXPECT_EQ(std::string(sysop), c.sysop);
    EXPECT_EQ(std::string(bbs), c.bbs);
  }
  char sysop[81], bbs[51];
  identity_text(sysop, sizeof sysop, wide.c_str(), "Joe Sysop");
  identity_text(bbs, sizeof bbs, wide.c_str(), "Unnamed BBS");
  EXPECT_EQ(std::string(sysop), std::string(80, '\x86'));
  EXPECT_EQ(std::string(bbs), std::string(50, '\x86'));
}

}  // namespace
