/*
 * Checks the rules that pick a user by level and first-call month, join the home town, and accept
 * or refuse a display file name. Dates and towns are passed as a pointer with a field size,
 * because a full field has no NUL to end it. The display names run from a table, each with the
 * answer expected.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/report_names.h"
#include "app/selection.h"

namespace {

// Reading stops at the first character that is no digit: "5/14/91" gives 5, "123" is cut to "12",
// and "xx" gives 0. A sign counts, so "-5" gives -5, which matches no month.
TEST(MonthOfDate, ReadsTheFirstTwoCharactersAsANumber) {
  struct CASE {
    const char* date;
    int month;
  } cases[] = {
      {"05/14/91", 5}, {"5/14/91", 5}, {" 5/14/91", 5}, {"12/01/90", 12}, {"xx/01/90", 0},
      {"-5/01/90", -5}, {"+7/01/90", 7}, {"", 0},       {"1", 1},          {"123", 12},
      {"1x", 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.date);
    // The size takes in the NUL, so even the empty date has one byte to look at.
    EXPECT_EQ(month_of_date(c.date, std::strlen(c.date) + 1), c.month);
  }
}

TEST(MonthOfDate, StaysWithinTheField) {
  const char one[1] = {'7'};  // no NUL in the field
  EXPECT_EQ(month_of_date(one, 1), 7);
}

TEST(IsAnniversary, LevelBelowAndTheMonth) {
  // Level 10 is below 20 and "05" is month 5, so both conditions hold; 9 is the eight characters
  // and their NUL.
  EXPECT_TRUE(is_anniversary(10, 20, "05/14/91", 9, 5));
  EXPECT_TRUE(is_anniversary(-3, 0, "05/01/96", 9, 5));   // negative level is below
  EXPECT_FALSE(is_anniversary(20, 20, "05/14/91", 9, 5)); // equal is not below
  EXPECT_FALSE(is_anniversary(30, 20, "05/14/91", 9, 5));
  EXPECT_FALSE(is_anniversary(10, 20, "06/14/91", 9, 5));
  for (int16_t month = 1; month <= 12; ++month)  // two non-digits never select
    EXPECT_FALSE(is_anniversary(10, 20, "xx/14/91", 9, month));
  // The month matches, but 0 is not below 0.
  EXPECT_FALSE(is_anniversary(0, 0, "05/14/91", 9, 5));
}

TEST(HomeTown, JoinedAndCutTo31) {
  char out[32];
  join_home_town(out, "Springfield", 31, "IL", 31);
  EXPECT_STREQ(out, "Springfield, IL");
  join_home_town(out, "", 31, "", 31);
  EXPECT_STREQ(out, ", ");
  // The town's 28 characters and ", " make 30, which leaves room for one letter of the region; out
  // holds 31 and the NUL.
  join_home_town(out, "A Very Long Town Name Indeed", 31, "Some Region", 31);
  EXPECT_STREQ(out, "A Very Long Town Name Indeed, S");
  // Only the size passed ends the reading of this town.
  char town[4] = {'A', 'B', 'C', 'D'};  // full field, no NUL
  join_home_town(out, town, sizeof town, "X", 2);
  EXPECT_STREQ(out, "ABCD, X");
}

struct DISPLAY_NAME_CASE {
  const char* name;
  // True when display_name_refusal must answer with something other than null.
  bool refused;
};

// Without a BBS directory to look in: the names alone.
const DISPLAY_NAME_CASE display_name_cases[] = {
    {"ANNIV.BBS", false},     {"", true},               {"anniv.bbs", false},
    {"NEWS!#.{}~", false},    {"\x99RE.BBS", false},    {"ANNIV", false},
    {"M001.TXT", false},      {"glimra.txt", true},     {"GLIMRA.CFG", true},
    {"Glimra.Dat", true},     {"glimra.$$$", true},     {"may.96", true},
    {"C:USERS.DAT", true},
    {"..\\USERS.DAT", true}, {"MWORK/X", true},        {"..", true},
    // Not a DOS name: no node could open it.
    {"ANNIVERSARY.BB", true}, {"ANNIV.BBSX", true},     {"A B.BBS", true},
    {"ANNIV.", true},         {".BBS", true},           {"A.B.C", true},
    {"A+B.BBS", true},        {"A\"B.BBS", true},
    // The BBS's own files, wherever Glimra's directory lies.
    {"sysdat2.dat", true},    {"TTPROT.EXE", true},     {"USERS.DAT", true},
    {"M0001.TXT", true},      {"m12345.hdr", true},     {"display", true},
    // DOS devices, with or without an extension.
    {"NUL.BBS", true},        {"con.bbs", true},        {"AUX", true},
    {"PRN", true},            {"com1.txt", true},       {"LPT9", true},
    {"CLOCK$.BBS", true},     {"COM0.BBS", false},      {"LPT10.BBS", false},
    {"CONS.BBS", false},      {"NULL", false},          {"COM.BBS", false},
};

TEST(DisplayName, RefusesNamesThatWouldEmptyOtherFilesOrThatNoNodeCouldOpen) {
  // "may.96" in the table is refused because it matches the "MAY.96" passed here, whatever the
  // case.
  for (const DISPLAY_NAME_CASE& c : display_name_cases)
    EXPECT_EQ(display_name_refusal(c.name, "MAY.96", "") != nullptr, c.refused) << c.name;
}

}  // namespace
