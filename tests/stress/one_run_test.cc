// One glimra at a time in a directory: a second start while one runs is
// refused at once and changes nothing, and the lock goes with its process.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

const char* const REFUSED = "Glimra is already running in this directory: this start did nothing.";
const char* const ALREADY = "Already processed the user Anniversary(s) for the month.";

int lines_holding(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Two starts at the same moment, again and again: one run goes through, the
// other is refused (or, started late, finds the month done), and the reports
// hold each anniversary user once under one total.
TEST(OneRun, TwinStartsLeaveOneRunAndWholeReports) {
  TEMP_DIR work;
  const std::string sample = work / "sample";
  make_dirs(sample);
  ASSERT_EQ(make_sample(sample, 60, 2, 11), "");
  const RUN_FACTS facts{BBS(sample)};
  ASSERT_GE(facts.anniversary.size(), 2u);

  int refused_by_the_lock = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string root = work / ("twin" + std::to_string(round));
    copy_tree(sample, root);
    BBS bbs(root);
    // About half a second a run: long enough that the two overlap.
    CHILD first = start_glimra(bbs, "0.05");
    CHILD second = start_glimra(bbs, "0.05");
    finish(first, 60);
    finish(second, 60);

    ASSERT_TRUE((first.exit_code == 0) != (second.exit_code == 0))
        << "exit codes " << first.exit_code << " and " << second.exit_code << "\n"
        << first.out << second.out;
    const CHILD& other = first.exit_code == 0 ? second : first;
    EXPECT_EQ(other.exit_code, 1);
    const std::string row7 = screen_row(other.out, 7);
    EXPECT_TRUE(row7 == REFUSED || row7 == ALREADY) << other.out;
    if (row7 == REFUSED) {
      ++refused_by_the_lock;
      EXPECT_NE(other.err.find("glimra: another glimra is running in "), std::string::npos)
          << other.err;
    }

    EXPECT_EQ(listed_users(facts, bbs), facts.anniversary);
    std::map<std::string, int> messaged = glimra_messages(facts, snapshot(bbs));
    for (int u : facts.anniversary)
      EXPECT_EQ(messaged[facts.users[size_t(u - 1)].name], 1) << "user " << u;
    for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra)) {
      const std::string name = entry.path().filename().string();
      if (name == "GLIMRA.CFG" || name == "GLIMRA.TXT" || name == "GLIMRA.DAT" || name == "GLIMRA.DOC")
        continue;
      const std::string report = read_file(entry.path().string());
      EXPECT_EQ(lines_holding(report, "T O T A L"), 1) << name << ":\n" << report;
    }
  }
  EXPECT_GT(refused_by_the_lock, 0) << "no round had the two runs overlap";
}

// While a run holds the directory a second start is refused at once and
// writes nothing; once the first is killed, nothing of its lock is left.
TEST(OneRun, TheLockDiesWithItsProcess) {
  TEMP_DIR root;
  ASSERT_EQ(make_sample(root.path, 40, 2, 12), "");
  BBS bbs(root.path);
  const std::string month = std::to_string(calendar_now().month);

  CHILD first = start_glimra(bbs, "1");  // seconds of pauses: it is still running below
  // Marked and both reports made: the first run is in its pass.
  const double end = now_seconds() + 30;
  auto under_way = [&] {
    return read_file(bbs.glimra + "/GLIMRA.DAT") == month && file_names(bbs.glimra).size() == 5;
  };
  while (!under_way() && now_seconds() < end) pump(first, 20);
  ASSERT_TRUE(under_way()) << "the first run never got under way";

  const std::set<std::string> files_before = file_names(bbs.glimra);
  CHILD second = start_glimra(bbs, "0");
  finish(second, 30);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(screen_row(second.out, 7), REFUSED) << second.out;
  EXPECT_NE(second.err.find("glimra: another glimra is running in " + real_host_path(bbs.glimra)),
            std::string::npos)
      << second.err;
  EXPECT_EQ(file_names(bbs.glimra), files_before);
  EXPECT_EQ(read_file(bbs.glimra + "/GLIMRA.DAT"), month);

  kill(first.pid, SIGKILL);
  finish(first, 30);
  ASSERT_EQ(first.signal, SIGKILL);

  CHILD third = start_glimra(bbs, "0");
  finish(third, 30);
  EXPECT_EQ(third.exit_code, 1);
  EXPECT_EQ(screen_row(third.out, 7), ALREADY) << "refused by a lock that outlived its run:\n"
                                               << third.out;
}

}  // namespace
