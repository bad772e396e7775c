// GLIMRA.DAT holds the month alone: it counts as this month's only when it
// was written within the last eleven months. And glimra --if-due, the
// scheduler's start: quiet when the month is done, the run when it is open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "e2e/e2e_bbs.h"

namespace {

// Local noon on a day, as the run (under faketime) reads its clock.
time_t local_noon(int year, int month, int day) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return mktime(&t);
}

void set_written(const std::string& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The run is on 15 May 1996; the marker says 5.
TEST(MarkerYear, CountsOnlyWhenWrittenWithinElevenMonths) {
  struct CASE {
    const char* name;
    int year, month, day;
    bool refused;
  } cases[] = {
      {"this month", 1996, 5, 1, true},
      {"eleven months ago", 1995, 6, 1, true},
      {"twelve months ago", 1995, 5, 31, false},
      {"years ago", 1990, 5, 15, false},
      {"in the future", 1997, 5, 15, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SMALL_BBS bbs;
    const std::string marker = bbs.tree.glimra + "/GLIMRA.DAT";
    write_file(marker, "5");
    set_written(marker, local_noon(c.year, c.month, c.day));
    const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
    // glimra --check says which rule applied.
    const RUN_RESULT check = run_glimra(bbs.tree.root.path, bbs.tree.glimra,
                                        "1996-05-15 10:00:00", {"--check"});
    EXPECT_NE(check.out.find(c.refused ? "its month counts (within the last eleven months)"
                                       : "its month does not count (twelve months or more)"),
              std::string::npos)
        << check.out;
    const RUN_RESULT result = bbs.run();
    if (c.refused) {
      EXPECT_EQ(result.exit_code, 1) << result.out;
      EXPECT_NE(result.out.find("Already processed"), std::string::npos) << result.out;
      EXPECT_EQ(read_file(bbs.mwork + "/USERS.DAT"), users_before);
    } else {
      EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
      EXPECT_NE(read_file(bbs.mwork + "/USERS.DAT"), users_before) << "nobody raised";
    }
    EXPECT_EQ(read_file(marker), "5");
  }
}

RUN_RESULT run_if_due(const SMALL_BBS& bbs) {
  return run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", {"--if-due"});
}

TEST(IfDue, RunsAnOpenMonthAndIsQuietOnADoneOne) {
  SMALL_BBS bbs;
  const RUN_RESULT first = run_if_due(bbs);
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("Now Returning To:"), std::string::npos) << first.out;
  const TREE_BYTES done = tree_bytes(bbs.tree.root.path);

  const RUN_RESULT again = run_if_due(bbs);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(tree_bytes(bbs.tree.root.path), done);

  // A plain start keeps its screen and exit 1.
  const RUN_RESULT plain = bbs.run();
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_NE(plain.out.find("Already processed"), std::string::npos) << plain.out;
}

TEST(IfDue, GoesWithTheRunAlone) {
  SMALL_BBS bbs;
  const RUN_RESULT result = run_glimra(bbs.tree.root.path, bbs.tree.glimra,
                                       "1996-05-15 10:00:00", {"--if-due", "--check"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("--if-due goes with the run itself"), std::string::npos) << result.err;
}

}  // namespace
