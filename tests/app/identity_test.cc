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
      // Trailing blanks go, on every host: Windows' "set GLIMRA_BBS=Unnamed BBS "
      // keeps them in the value where a systemd environment file drops them.
      {"  spaced  ", "  spaced"},
      {"Unnamed BBS ", "Unnamed BBS"},
      {"Ann Operator \t \r\n", "Ann Operator"},
      {"   ", "Joe Sysop"},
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

// A name that is not UTF-8 under a UTF-8 locale is said: Latin-1 bytes would
// become other CP437 letters without a word. Under the C locale (cron), and
// for ASCII or UTF-8, nothing is said.
TEST(Identity, NotUtf8UnderAUtf8LocaleIsANotice) {
  struct CASE {
    const char* value;
    bool utf8_locale;
    const char* notice;  // null: none
  } cases[] = {
      {"J\xF6rg M\xFCller", true,
       "GLIMRA_SYSOP is not UTF-8, though the locale is (byte 0xF6 at character 2): its bytes are "
       "taken as code page 437; write it in UTF-8 to have the letters you see"},
      {"J\xF6rg M\xFCller", false, nullptr},
      {"J\xC3\xB6rg M\xC3\xBCller", true, nullptr},
      {"Joe Sysop", true, nullptr},
      {nullptr, true, nullptr},
      // Only the first line is the name.
      {"Joe\n\xF6", true, nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + (c.utf8_locale ? " UTF-8" : " C"));
    char notice[200] = "";
    const bool said = identity_notice("GLIMRA_SYSOP", c.value, c.utf8_locale, notice, sizeof notice);
    EXPECT_EQ(said, c.notice != nullptr);
    if (c.notice != nullptr) {
      EXPECT_STREQ(notice, c.notice);
    }
  }
}

}  // namespace
