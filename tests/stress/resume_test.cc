// The start that finds a month cut short (GLIMRA.JNL left by a kill half-way
// through the pass): --if-due finishes it and is quiet after; a user another
// program changed meanwhile is left alone and named; a journal that cannot
// be read whole is refused with nothing changed; a journal of an earlier
// month is finished first, then this month runs; a stop while the finishing
// waits for a node ends as the stop, and the next start finishes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "msgbase/anniversary_post.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

// A sample killed half-way through its pass, in the raises of its second
// batch: the first batch's users raised, messaged and counted, some of the
// second's raised without their message yet, everyone after untouched.
// (With 1500 users every month has more than a batch of anniversaries.)
struct HALF_DONE {
  TEMP_DIR work;
  std::string root = work / "bbs";
  std::unique_ptr<RUN_FACTS> facts;
  BBS bbs{root};
  bool traced = false;  // ptrace let the kill be placed (else: skip)
  bool made = false;
  std::string why;  // when not made
  size_t raised_unsent = 0;  // of the second batch
  std::set<int> finished;    // the first batch

  HALF_DONE() {
    make_dirs(root);
    const std::string made_sample = make_sample(root, 1500, 3, 5);
    if (made_sample != "") {
      why = made_sample;
      return;
    }
    facts = std::make_unique<RUN_FACTS>(bbs);
    const size_t batch = size_t(POSTINGS_PER_SYNC), all = facts->anniversary.size();
    if (all < batch + 2) {
      why = "only " + str(long(all)) + " anniversary users: one batch";
      return;
    }
    raised_unsent = std::min(batch, all - batch) / 2;
    // Each user of the first batch makes two writes into USERS.DAT (his
    // raise, then the sender's count); the kill comes on the way into the
    // raise after `raised_unsent` of the second batch.
    CHANGE_PLAN plan;
    plan.file = "USERS.DAT";
    plan.occurrence = long(batch * (facts->sysop_number != 0 ? 2 : 1) + raised_unsent);
    CHILD killed = spawn({GLIMRA_BIN}, traced_in(bbs));
    traced = run_traced(killed, -1, nullptr, -1, plan) > 0;
    if (!traced) return;
    if (killed.signal != SIGKILL || !file_present(bbs.glimra + "/GLIMRA.JNL")) {
      why = "the run was not killed in its pass";
      return;
    }
    // The state as meant: the first batch messaged, no one after it.
    const std::vector<int> users(facts->anniversary.begin(), facts->anniversary.end());
    const std::map<std::string, int> sent = glimra_messages(*facts, snapshot(bbs));
    const std::set<int> meant_raised(users.begin(), users.begin() + long(batch + raised_unsent));
    std::set<int> messaged;
    for (int u : users)
      if (sent.count(facts->users[size_t(u - 1)].name)) messaged.insert(u);
    if (messaged != std::set<int>(users.begin(), users.begin() + long(batch)) ||
        raised() != meant_raised) {
      why = "the kill left " + str(long(raised().size())) + " raised and " +
            str(long(messaged.size())) + " messaged";
      return;
    }
    finished = messaged;
    made = true;
  }
  std::set<int> raised() const {
    std::set<int> up;
    for (const USER& u : snapshot(bbs).user_list())
      if (facts->anniversary.count(u.number) && u.level == facts->settings.new_level) up.insert(u.number);
    return up;
  }
};

// Today as the run writes it (MM/DD/YY), and the year.
std::string today_text() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  return text;
}
int this_year() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

CHILD start(const BBS& bbs, std::vector<std::string> argv = {GLIMRA_BIN}) {
  SPAWN_OPTIONS options = traced_in(bbs);
  options.traced = false;
  // faketime preloads its library ahead of a sanitizer build's runtime.
  options.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
  CHILD child = spawn(argv, options);
  finish(child, 60);
  return child;
}

int messages_to(const RUN_FACTS& facts, const BBS& bbs, const std::string& name) {
  const std::map<std::string, int> to = glimra_messages(facts, snapshot(bbs));
  return to.count(name) ? to.at(name) : 0;
}

TEST(Resume, IfDueFinishesTheMonthThenIsQuiet) {
  HALF_DONE half;
  if (!half.traced && half.why.empty()) GTEST_SKIP() << "ptrace refused";
  ASSERT_TRUE(half.made) << half.why;
  const RUN_FACTS& facts = *half.facts;
  ASSERT_LT(half.raised().size(), facts.anniversary.size());

  const CHILD finishing = start(half.bbs, {GLIMRA_BIN, "--if-due"});
  EXPECT_EQ(finishing.exit_code, 0) << finishing.out << finishing.err;
  // Those raised without their message yet are not finished.
  EXPECT_NE(finishing.err.find("glimra: finishing the run of " + today_text() +
                               " that stopped after " + str(long(POSTINGS_PER_SYNC)) + " of " +
                               str(long(facts.anniversary.size())) + " users"),
            std::string::npos)
      << finishing.err;
  // Every user raised, messaged and counted once, the numbers in order.
  FAULTS faults;
  check_complete_run(facts, snapshot(half.bbs), INCREMENTS(), faults);
  EXPECT_TRUE(faults.empty()) << faults.str();
  EXPECT_EQ(half.raised(), facts.anniversary);
  for (int u : facts.anniversary)
    EXPECT_EQ(messages_to(facts, half.bbs, facts.users[size_t(u - 1)].name), 1) << "user " << u;
  EXPECT_EQ(listed_users(facts, half.bbs), facts.anniversary);
  EXPECT_FALSE(file_present(half.bbs.glimra + "/GLIMRA.JNL"));

  const SNAPSHOT done = snapshot(half.bbs);
  const CHILD next_day = start(half.bbs, {GLIMRA_BIN, "--if-due"});
  EXPECT_EQ(next_day.exit_code, 0);
  EXPECT_EQ(next_day.out, "");
  EXPECT_EQ(next_day.err, "");
  EXPECT_EQ(snapshot(half.bbs).users, done.users);
}

TEST(Resume, CheckSaysWhatTheFinishingWouldDo) {
  HALF_DONE half;
  if (!half.traced && half.why.empty()) GTEST_SKIP() << "ptrace refused";
  ASSERT_TRUE(half.made) << half.why;
  const RUN_FACTS& facts = *half.facts;
  const SNAPSHOT before = snapshot(half.bbs);
  const CHILD text = start(half.bbs, {GLIMRA_BIN, "--check"});
  EXPECT_EQ(text.exit_code, 0) << text.out;
  EXPECT_NE(text.out.find("the next start finishes the run of " + today_text() +
                          " that stopped after "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("the marker lets the run start"), std::string::npos) << text.out;
  const CHILD json = start(half.bbs, {GLIMRA_BIN, "--check", "--json"});
  EXPECT_NE(json.out.find("\"state\": \"unfinished\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"users\": " + str(long(facts.anniversary.size()))), std::string::npos)
      << json.out;
  // Every user not yet done is listed to do, those raised without their
  // message included.
  for (int u : facts.anniversary)
    if (!half.finished.count(u)) {
      EXPECT_NE(json.out.find("\"number\": " + str(long(u)) + ","), std::string::npos) << u;
    }
  EXPECT_TRUE(snapshot(half.bbs).users == before.users);
  EXPECT_TRUE(file_present(half.bbs.glimra + "/GLIMRA.JNL"));
}

TEST(Resume, AUserChangedMeanwhileIsLeftAloneAndNamed) {
  HALF_DONE half;
  if (!half.traced && half.why.empty()) GTEST_SKIP() << "ptrace refused";
  ASSERT_TRUE(half.made) << half.why;
  const RUN_FACTS& facts = *half.facts;
  const std::set<int> before = half.raised();
  int changed = 0;
  for (int u : facts.anniversary)
    if (!before.count(u)) changed = u;  // the last one not yet done
  ASSERT_GT(changed, 0);
  // Another program gives him a level of its own.
  {
    const int fd = open((half.bbs.mwork + "/USERS.DAT").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const unsigned char level[2] = {99, 0};
    ASSERT_EQ(pwrite(fd, level, 2, off_t(changed - 1) * 1024 + 408), 2);
    close(fd);
  }
  const std::string name = facts.users[size_t(changed - 1)].name;
  const CHILD finishing = start(half.bbs);
  EXPECT_EQ(finishing.exit_code, 0) << finishing.out << finishing.err;
  EXPECT_NE(finishing.err.find(name + " (user " + str(long(changed)) + ") was left as he is"),
            std::string::npos)
      << finishing.err;
  EXPECT_EQ(snapshot(half.bbs).user_list()[size_t(changed - 1)].level, 99);
  EXPECT_EQ(messages_to(facts, half.bbs, name), 0);
  for (int u : facts.anniversary)
    if (u != changed) {
      EXPECT_EQ(messages_to(facts, half.bbs, facts.users[size_t(u - 1)].name), 1) << "user " << u;
    }
}

// Cut at a few lengths (every length is the unit test's) or one byte
// changed: the start says why and changes nothing, the journal included.
TEST(Resume, AJournalThatCannotBeReadIsRefusedWithNothingChanged) {
  HALF_DONE half;
  if (!half.traced && half.why.empty()) GTEST_SKIP() << "ptrace refused";
  ASSERT_TRUE(half.made) << half.why;
  const std::string journal_path = half.bbs.glimra + "/GLIMRA.JNL";
  const std::string journal = read_file(journal_path);
  ASSERT_GT(journal.size(), 600u);
  struct CASE {
    const char* name;
    std::string bytes;
    const char* why;
  };
  std::string changed = journal;
  changed[600] = char(changed[600] ^ 1);
  const CASE cases[] = {
      {"empty", "", "it is cut short"},
      {"cut in its head", journal.substr(0, 100), "it is cut short"},
      {"cut in its users", journal.substr(0, journal.size() / 2), "it is cut short"},
      {"its last byte lost", journal.substr(0, journal.size() - 1), "it is cut short"},
      {"a byte changed", changed, "its checksum does not match"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(journal_path, c.bytes);
    const SNAPSHOT before = snapshot(half.bbs);
    const std::string marker = read_file(half.bbs.glimra + "/GLIMRA.DAT");
    const CHILD refused = start(half.bbs);
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_NE(refused.out.find("GLIMRA.JNL, the journal of a run cut short, cannot be read."),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.err.find("GLIMRA.JNL, the journal of a run that was cut short, cannot be "
                               "read: " + std::string(c.why)),
              std::string::npos)
        << refused.err;
    const SNAPSHOT after = snapshot(half.bbs);
    EXPECT_TRUE(after.users == before.users && after.hdr == before.hdr &&
                after.txt == before.txt && after.spm == before.spm &&
                after.sysdat1 == before.sysdat1);
    EXPECT_EQ(read_file(journal_path), c.bytes);
    EXPECT_EQ(read_file(half.bbs.glimra + "/GLIMRA.DAT"), marker);
  }
}

// The month after: the journal's month is finished first (its own level
// date, its own report), then this month runs.
TEST(Resume, AJournalOfAnEarlierMonthIsFinishedFirst) {
  HALF_DONE half;
  if (!half.traced && half.why.empty()) GTEST_SKIP() << "ptrace refused";
  ASSERT_TRUE(half.made) << half.why;
  const RUN_FACTS& facts = *half.facts;
  const int month = facts.calendar.month % 12 + 1;
  const int year = this_year() + (month == 1 ? 1 : 0);
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-10 10:00:00", year, month);
  const CHILD next_month = start(half.bbs, {"/usr/bin/faketime", "-f", date, GLIMRA_BIN});
  EXPECT_EQ(next_month.exit_code, 0) << next_month.out << next_month.err;
  EXPECT_NE(next_month.err.find("glimra: finishing the run of " + today_text()),
            std::string::npos)
      << next_month.err;
  const std::vector<USER> users = snapshot(half.bbs).user_list();
  for (int u : facts.anniversary) {
    EXPECT_EQ(users[size_t(u - 1)].level, facts.settings.new_level) << "user " << u;
    EXPECT_EQ(users[size_t(u - 1)].level_date, facts.calendar.next_month_date) << "user " << u;
    EXPECT_EQ(messages_to(facts, half.bbs, facts.users[size_t(u - 1)].name), 1) << "user " << u;
  }
  EXPECT_EQ(listed_users(facts, half.bbs), facts.anniversary);
  EXPECT_EQ(read_file(half.bbs.glimra + "/GLIMRA.DAT"), str(long(month)));
  // This month's run went through too: its own plain report.
  const char* const names[] = {"JANUARY", "February", "MARCH",   "APRIL",    "MAY",     "JUNE",
                               "JULY",    "AUGUST",   "SEPTEM",  "OCTOBER",  "NOVEMBER", "DECEMBER"};
  char report[64];
  std::snprintf(report, sizeof report, "%s.%02d", names[month - 1], year % 100);
  EXPECT_TRUE(file_present(half.bbs.glimra + "/" + report)) << report;
  EXPECT_NE(next_month.out.find("Now Returning To:"), std::string::npos) << next_month.out;
  EXPECT_FALSE(file_present(half.bbs.glimra + "/GLIMRA.JNL"));
}

// A stop while the finishing waits for what a node holds (the end of the
// message text): the wait ends at once, the run ends as the stop, its line
// says what the next start does, and that start finishes the month.
TEST(Resume, AStopWhileANodeHoldsTheTextEndsAsTheStop) {
  HALF_DONE half;
  if (!half.made) GTEST_SKIP() << "no half-done month (ptrace refused?)";
  const RUN_FACTS& facts = *half.facts;
  const int conference = facts.settings.conference;
  std::error_code e;
  const long text_end = long(std::filesystem::file_size(half.bbs.txt(conference), e));
  ASSERT_FALSE(e);
  CHILD node = spawn({GLIMRA_NODE_SIM_BIN, half.bbs.tribbs, "hold",
                      "MWORK/" + BBS::name_of(conference, "TXT"), "1", str(text_end + 1), "120000"},
                     {});
  ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;
  SPAWN_OPTIONS options = traced_in(half.bbs);
  options.traced = false;
  options.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
  // Traced for its lock calls, to see it wait: its output is a pipe's,
  // kept until the end.
  const std::string trace = half.work / "locks.trace";
  CHILD finishing = spawn({"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=fcntl",
                           GLIMRA_BIN},
                          options);
  // The first user still to do is in hand once his text's end is refused.
  long glimra_pid = 0;
  const double end = now_seconds() + 60;
  while (glimra_pid == 0 && now_seconds() < end && pump(finishing, 50)) {
    std::istringstream lines(read_file(trace));
    for (std::string line; std::getline(lines, line);)
      if (line.find(".TXT>") != std::string::npos && line.find("EAGAIN") != std::string::npos)
        glimra_pid = std::atol(line.c_str());
  }
  ASSERT_GT(glimra_pid, 0) << "the finishing never met the node's lock: " << finishing.err;
  kill(pid_t(glimra_pid), SIGTERM);
  finish(finishing, 60);
  kill(node.pid, SIGKILL);
  finish(node, 10);
  EXPECT_EQ(finishing.exit_code, 128 + SIGTERM) << finishing.err;
  EXPECT_NE(finishing.err.find("glimra: stopped by SIGTERM"), std::string::npos) << finishing.err;
  EXPECT_NE(finishing.err.find(") was raised and has no message yet: the next start posts it"),
            std::string::npos)
      << finishing.err;
  EXPECT_TRUE(file_present(half.bbs.glimra + "/GLIMRA.JNL"));

  const CHILD next = start(half.bbs);
  EXPECT_EQ(next.exit_code, 0) << next.out << next.err;
  EXPECT_EQ(half.raised(), facts.anniversary);
  for (int u : facts.anniversary)
    EXPECT_EQ(messages_to(facts, half.bbs, facts.users[size_t(u - 1)].name), 1) << "user " << u;
  EXPECT_FALSE(file_present(half.bbs.glimra + "/GLIMRA.JNL"));
}

}  // namespace
