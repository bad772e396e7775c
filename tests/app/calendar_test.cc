/*
 * Checks the date strings a run takes from the clock. set_today writes today and month into the
 * run, and build_calendar, which is handed nothing but that run, derives the other strings from
 * it, so the two must be called in this order.
 */
#include <gtest/gtest.h>

#include "app/calendar.h"

namespace {

struct CALENDAR_CASE {
  int year, month, day;
  const char* today;
  const char* next_month_date;
  const char* month_name;
  const char* year2;
};

// next_month_date is the first day of the following month whatever the day is, and December also
// turns the year: 12/31/99 gives 01/01/00. Names are compared exactly, including the mixed case of
// February and the short SEPTEM.
const CALENDAR_CASE cases[] = {
    {1996, 1, 31, "01/31/96", "02/01/96", "JANUARY", "96"},
    {1996, 2, 29, "02/29/96", "03/01/96", "February", "96"},
    {1996, 3, 1, "03/01/96", "04/01/96", "MARCH", "96"},
    {1996, 4, 9, "04/09/96", "05/01/96", "APRIL", "96"},
    {1996, 5, 15, "05/15/96", "06/01/96", "MAY", "96"},
    {1996, 6, 30, "06/30/96", "07/01/96", "JUNE", "96"},
    {1996, 7, 4, "07/04/96", "08/01/96", "JULY", "96"},
    {1996, 8, 8, "08/08/96", "09/01/96", "AUGUST", "96"},
    {1996, 9, 10, "09/10/96", "10/01/96", "SEPTEM", "96"},
    {1996, 10, 11, "10/11/96", "11/01/96", "OCTOBER", "96"},
    {1996, 11, 12, "11/12/96", "12/01/96", "NOVEMBER", "96"},
    {1996, 12, 25, "12/25/96", "01/01/97", "DECEMBER", "96"},
    {1999, 12, 31, "12/31/99", "01/01/00", "DECEMBER", "99"},
    {2003, 5, 2, "05/02/03", "06/01/03", "MAY", "03"},
    {2000, 1, 1, "01/01/00", "02/01/00", "JANUARY", "00"},
};

TEST(Calendar, EveryMonthAndTheYearTurns) {
  for (const CALENDAR_CASE& c : cases) {
    SCOPED_TRACE(c.today);
    RunContext run{};
    LOCAL_TIME now;
    now.year = c.year;
    now.month = c.month;
    now.day = c.day;
    set_today(run, now);
    EXPECT_STREQ(run.today, c.today);
    EXPECT_EQ(run.month, c.month);
    build_calendar(run);
    EXPECT_STREQ(run.next_month_date, c.next_month_date);
    EXPECT_STREQ(run.month_name, c.month_name);
    EXPECT_STREQ(run.year2, c.year2);
  }
}

}  // namespace
