// SIGTERM, SIGINT and SIGHUP: in mid-pass the run ends between two users,
// with whole reports and every raised user messaged once; outside the pass
// it ends at once with the reports flushed. Stops during a node's hold, and
// in pairs, are stop_in_hand_test.cc.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/tmux_support.h"
#include "stress/stop_checks.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr int USERS = 200;

struct SIGNAL_CASE {
  const char* name;
  int number;
};

const SIGNAL_CASE signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made = make_sample(dir.path, USERS, 2, 3);
};

// Waits (bounded) until the pass has raised a user: it is in mid-pass.
bool wait_for_a_raised_user(const RUN_FACTS& facts, const BBS& bbs, CHILD* child) {
  const double end = now_seconds() + 60;
  while (now_seconds() < end) {
    SNAPSHOT now = snapshot(bbs);
    for (const USER& u : now.user_list())
      if (facts.anniversary.count(u.number) && u.level == facts.settings.new_level) return true;
    if (child != nullptr) pump(*child, 10);
    else usleep(10 * 1000);
  }
  return false;
}

// After a stop in mid-pass that had examined `examined` users: the
// anniversary users up to there raised, listed and messaged once, nobody
// after them touched, both reports whole and the display report not moved.
void expect_stopped_between_users(const RUN_FACTS& facts, const BBS& bbs, int examined) {
  const SNAPSHOT after = snapshot(bbs);
  FAULTS faults;
  check_record_files(facts.before, after, faults);
  check_message_files(after, faults, true);
  ASSERT_TRUE(faults.empty()) << faults.str();

  std::set<int> raised;
  const std::vector<USER> now = after.user_list();
  for (const USER& u : facts.users) {
    const USER& a = now[size_t(u.number - 1)];
    const bool anniversary = facts.anniversary.count(u.number) != 0;
    const bool done = anniversary && u.number <= examined;
    if (done) raised.insert(u.number);
    EXPECT_EQ(a.level, done ? facts.settings.new_level : u.level) << "user " << u.number;
    EXPECT_EQ(a.level_date, done ? facts.calendar.next_month_date : u.level_date)
        << "user " << u.number;
  }
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(listed_users(facts, bbs), raised);
  std::map<std::string, int> messaged = glimra_messages(facts, after);
  for (const USER& u : facts.users)
    EXPECT_EQ(messaged[u.name], raised.count(u.number) ? 1 : 0) << "user " << u.number;

  const std::string settings = read_file(bbs.glimra + "/GLIMRA.CFG");
  const std::string display = "ANNIV.BBS";
  ASSERT_NE(settings.find(display), std::string::npos) << "the sample names another report";
  EXPECT_FALSE(file_present(bbs.tribbs + "/DISPLAY/" + display)) << "the display report moved";
  const std::string display_report = read_file(bbs.glimra + "/" + display);
  EXPECT_NE(display_report.find("@PAUSE@"), std::string::npos) << "no footer:\n" << display_report;
  expect_plain_report_total(bbs, raised.size());
  EXPECT_EQ(read_file(bbs.glimra + "/GLIMRA.DAT"), str(facts.calendar.month)) << "month kept";
}

// "Working   Stopped by SIGTERM after 92 of 200 users": the 92.
int examined_in(const std::string& row7, const char* signal_name) {
  const std::string head = std::string("Working   Stopped by ") + signal_name + " after ";
  if (row7.rfind(head, 0) != 0) return -1;
  const std::string tail = " of " + str(USERS) + " users";
  if (row7.size() < head.size() + tail.size() ||
      row7.compare(row7.size() - tail.size(), tail.size(), tail) != 0)
    return -1;
  return std::atoi(row7.c_str() + head.size());
}

class MidPass : public ::testing::TestWithParam<SIGNAL_CASE> {};

TEST_P(MidPass, EndsBetweenTwoUsersWithoutATerminal) {
  const SIGNAL_CASE& sig = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  RUN_FACTS facts(sample.bbs);
  CHILD glimra = start_glimra(sample.bbs, "0.2");  // 12 ms a user
  ASSERT_TRUE(wait_for_a_raised_user(facts, sample.bbs, &glimra));
  kill(glimra.pid, sig.number);
  finish(glimra, 60);

  EXPECT_EQ(glimra.signal, 0);
  EXPECT_EQ(glimra.exit_code, 128 + sig.number) << glimra.out << glimra.err;
  const int examined = examined_in(screen_row(glimra.out, 7), sig.name);
  ASSERT_GT(examined, 0) << glimra.out;
  EXPECT_LT(examined, USERS);
  EXPECT_NE(glimra.err.find("glimra: stopped by " + std::string(sig.name) + " after " +
                            str(examined) + " of " + str(USERS) + " users"),
            std::string::npos)
      << glimra.err;
  EXPECT_NE(glimra.err.find("run Glimra again: it finishes the month"), std::string::npos)
      << glimra.err;
  expect_stopped_between_users(facts, sample.bbs, examined);

  // As the line says: the next start finishes the month, each user once.
  CHILD again = start_glimra(sample.bbs, "0");
  finish(again, 60);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  const SNAPSHOT after = snapshot(sample.bbs);
  const std::map<std::string, int> messaged = glimra_messages(facts, after);
  for (const USER& u : after.user_list()) {
    if (!facts.anniversary.count(u.number)) continue;
    EXPECT_EQ(u.level, facts.settings.new_level) << "user " << u.number;
    const std::string& name = facts.users[size_t(u.number - 1)].name;
    EXPECT_EQ(messaged.count(name) ? messaged.at(name) : 0, 1) << name;
  }
  EXPECT_EQ(listed_users(facts, sample.bbs), facts.anniversary);
  EXPECT_FALSE(file_present(sample.bbs.glimra + "/GLIMRA.JNL"));
}

TEST_P(MidPass, EndsBetweenTwoUsersInATerminal) {
  const SIGNAL_CASE& sig = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  RUN_FACTS facts(sample.bbs);
  TMUX tmux;
  std::string command = "cd '" + sample.bbs.glimra + "' &&";
  for (const auto& [name, value] : glimra_env(sample.bbs, "0.2"))
    command += " " + name + "='" + value + "'";
  command += " " GLIMRA_BIN "; status=$?; printf after; (exit $status)";
  ASSERT_TRUE(tmux.start(command));
  ASSERT_TRUE(wait_for_a_raised_user(facts, sample.bbs, nullptr));
  if (sig.number == SIGINT) {
    tmux.tmux({"send-keys", "-t", "glimra", "C-c"});  // as the sysop would
  } else {
    const int pid = tmux.command_pid();
    ASSERT_GT(pid, 0);
    kill(pid, sig.number);
  }
  std::string capture;
  int status = -1;
  ASSERT_TRUE(tmux.wait_for_end(capture, status));
  EXPECT_EQ(status, 128 + sig.number) << capture;

  const TERM_SCREEN screen = parse_capture(capture);
  std::string row7;
  for (int column = 1; column <= 80; ++column) row7 += cell(screen, column, 7).glyph;
  row7.erase(row7.find_last_not_of(' ') + 1);
  const int examined = examined_in(row7, sig.name);
  ASSERT_GT(examined, 0) << capture;
  EXPECT_EQ(cell(screen, 11, 7).fg, 12) << "the stop in light red";
  // The terminal was given back in its plain colours.
  bool after_found = false;
  for (int row = 8; row <= 25; ++row)
    if (row_text(screen, row, 1, 5) == "after") {
      after_found = true;
      EXPECT_EQ(cell(screen, 1, row).fg, 7);
      EXPECT_EQ(cell(screen, 1, row).bg, 0);
    }
  EXPECT_TRUE(after_found) << capture;
  expect_stopped_between_users(facts, sample.bbs, examined);
}

INSTANTIATE_TEST_SUITE_P(Signals, MidPass, ::testing::ValuesIn(signals),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside the pass a signal ends the run at its next pause: before the pass
// the month is left open and no report is left; after it the
// month stays marked and the reports are whole.
TEST(Stop, OutsideThePassTheRunEndsAtOnceWithItsReportsFlushed) {
  struct CASE {
    const char* name;
    bool before_the_pass;
  } cases[] = {{"before the pass", true}, {"after the pass", false}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TEMP_DIR dir;
    ASSERT_EQ(make_sample(dir.path, 10, 2, 4), "");
    BBS bbs(dir.path);
    RUN_FACTS facts(bbs);
    // Before the pass: GLIMRA.TXT is missing, and its screen pauses.
    if (c.before_the_pass) std::filesystem::remove(bbs.glimra + "/GLIMRA.TXT");
    CHILD glimra = start_glimra(bbs, "1");
    // Before the pass: the marker is written, then the reports are started
    // and the missing text's tones and pause begin. After it: the plain
    // report has its footer and the closing figures pause.
    const std::string month = str(facts.calendar.month);
    auto reached = [&] {
      if (c.before_the_pass) return read_file(bbs.glimra + "/GLIMRA.DAT") == month;
      for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra))
        if (read_file(entry.path().string()).find("T O T A L") != std::string::npos) return true;
      return false;
    };
    for (const double end = now_seconds() + 30; !reached() && now_seconds() < end;)
      pump(glimra, 10);
    ASSERT_TRUE(reached()) << glimra.out;
    for (const double until = now_seconds() + 0.3; now_seconds() < until;) pump(glimra, 10);
    kill(glimra.pid, SIGTERM);
    finish(glimra, 30);
    EXPECT_EQ(glimra.exit_code, 128 + SIGTERM) << glimra.out << glimra.err;
    EXPECT_EQ(screen_row(glimra.out, 18),
              c.before_the_pass ? "Stopped by SIGTERM before any user was changed."
                                : "Stopped by SIGTERM after the pass had gone through.")
        << glimra.out;
    EXPECT_NE(glimra.err.find("glimra: stopped by SIGTERM"), std::string::npos) << glimra.err;
    EXPECT_EQ(file_present(bbs.glimra + "/GLIMRA.DAT"), !c.before_the_pass);
    // Before the pass nothing was changed: no report is left. After it the
    // reports are whole.
    EXPECT_EQ(file_present(bbs.glimra + "/ANNIV.BBS"), !c.before_the_pass);
    EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.$DR"));
    if (!c.before_the_pass) {
      EXPECT_NE(read_file(bbs.glimra + "/ANNIV.BBS").find("@PAUSE@"), std::string::npos);
      EXPECT_EQ(listed_users(facts, bbs), facts.anniversary);
    }
  }
}

}  // namespace
