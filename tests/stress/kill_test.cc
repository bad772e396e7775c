// glimra killed (SIGKILL) right before each of the system calls of its run
// that can change a file, each time on a fresh copy of one sample BBS; then
// the same for the start that finishes a killed run, and for a start that
// finishes a killed finishing. What a kill leaves must be whole, and one
// plain start after it (no file deleted by hand) must leave the complete
// month: every anniversary user raised once with exactly one message, both
// reports listing them all, the counts never ahead of the messages.
#include <gtest/gtest.h>

#include <random>

#include "stress/stress_support.h"

namespace {

using namespace stress;

// The most postings glimra makes together (their texts, numbers, headers,
// journal marks and counts each a step of the batch): what one kill can
// leave unfinished.
constexpr long BATCH = 32;

// What a kill left, seen against the BBS before the run.
struct LEFT {
  std::set<int> raised;                // anniversary users with the new level
  std::map<std::string, int> messaged; // glimra's headers by recipient
  long headers = 0;                    // glimra's headers
  long number_surplus = 0;             // counter advanced past the last header
  long sysdat1_deficit = 0;            // headers not yet counted in SYSDAT1.DAT
  long sender_deficit = 0;             // ... in the sysop's messages_posted
  long waiting_deficit = 0;            // ... in the recipients' messages_waiting
  long orphan_text = 0;                // text bytes no header points to
  bool marker = false;                 // GLIMRA.DAT holds this month
};

LEFT look(const RUN_FACTS& facts, const BBS& bbs, const SNAPSHOT& now, FAULTS& f, long kills = 1) {
  const SNAPSHOT& before = facts.before;
  const int conference = facts.settings.conference;
  LEFT left;
  check_record_files(before, now, f);
  check_message_files(now, f, false);
  if (!f.empty()) return left;

  std::vector<USER> users = now.user_list();
  for (const USER& u : facts.users) {
    const USER& a = users[size_t(u.number - 1)];
    const size_t at = size_t(u.number - 1) * 1024;
    const std::string who = "user " + str(u.number) + ": ";
    for (size_t b = 0; b < 1024; ++b)
      if (!user_byte_may_change(b) && before.users[at + b] != now.users[at + b]) {
        f.add(who + "byte " + str(long(b)) + " changed");
        break;
      }
    const bool level_changed = a.level != u.level, date_changed = a.level_date != u.level_date;
    if (level_changed != date_changed)
      f.add(who + "half raised: level " + str(a.level) + ", level date " + a.level_date);
    if (level_changed) {
      if (!facts.anniversary.count(u.number)) f.add(who + "raised but not an anniversary user");
      else if (a.level != facts.settings.new_level || a.level_date != facts.calendar.next_month_date)
        f.add(who + "raised to " + str(a.level) + " " + a.level_date);
      else left.raised.insert(u.number);
    }
    if (u.number != facts.sysop_number && a.posted != u.posted)
      f.add(who + "messages_posted changed");
  }

  const std::vector<HEADER> old_headers = before.headers(conference);
  const std::vector<HEADER> headers = now.headers(conference);
  for (size_t i = 0; i < headers.size(); ++i) {
    const HEADER& h = headers[i];
    if (i < old_headers.size()) continue;
    if (!facts.is_glimra(h)) {
      f.add("conference " + str(conference) + " record " + str(h.record) + ": not glimra's");
      continue;
    }
    check_header(facts, now, conference, h, f);
    ++left.messaged[h.to];
    ++left.headers;
    // A number taken without its header leaves a gap (the surplus below).
    if (h.number <= before.last_number(conference) || h.number > now.last_number(conference))
      f.add("record " + str(h.record) + " has number " + str(h.number) + " outside the counter's");
  }
  for (const auto& [name, count] : left.messaged) {
    bool raised = false;
    for (int u : left.raised) raised |= facts.users[size_t(u - 1)].name == name;
    if (!raised) f.add("a message to " + name + ", who was not raised");
    if (count > 1) f.add(str(count) + " messages to " + name);
  }

  left.number_surplus = long(now.last_number(conference)) - before.last_number(conference) - left.headers;
  left.sysdat1_deficit = left.headers - (now.messages_posted() - before.messages_posted());
  const USER& sysop_before = facts.users[size_t(facts.sysop_number - 1)];
  left.sender_deficit = left.headers - long(users[size_t(facts.sysop_number - 1)].posted - sysop_before.posted);
  long waiting_added = 0;
  for (long r = 1; r * 13 <= long(now.spm.size()); ++r) {
    const long d = now.waiting(r) - before.waiting(r);
    if (d == 0) continue;
    const int u = int((r - 1) / facts.conference_count + 1);
    if ((r - 1) % facts.conference_count + 1 != conference || d != 1 ||
        !left.messaged.count(facts.users[size_t(u - 1)].name))
      f.add("USERS.SPM record " + str(r) + " changed by " + str(d));
    waiting_added += d;
  }
  left.waiting_deficit = left.headers - waiting_added;
  // A kill between the batch's numbers and its headers leaves the numbers
  // without a header unused (a gap, never a number twice); one after the
  // journal marked the batch's counts begun, the counts not yet made short.
  // Each kill leaves at most one batch of each.
  for (long* v : {&left.number_surplus, &left.sysdat1_deficit, &left.sender_deficit,
                  &left.waiting_deficit})
    if (*v < 0 || *v > kills * BATCH) f.add("a counter is " + str(*v) + " off from the headers");
  // Each posting's counts are made sender, recipient, BBS: what a kill cuts
  // short is the end of that order.
  if (left.sender_deficit > left.waiting_deficit || left.waiting_deficit > left.sysdat1_deficit)
    f.add("counts short out of order: sender " + str(left.sender_deficit) + ", recipient " +
          str(left.waiting_deficit) + ", BBS " + str(left.sysdat1_deficit));
  // Raised users without a message: those of the batch the kill caught
  // between their raises and their headers. The headers of that batch
  // already in are not counted yet: together they are one batch at most.
  const long unmessaged = long(left.raised.size()) - left.headers;
  if (unmessaged < 0 || unmessaged > kills * BATCH)
    f.add(str(long(left.raised.size())) + " raised users, " + str(left.headers) + " messages");
  if (unmessaged + left.sysdat1_deficit > kills * BATCH)
    f.add(str(unmessaged) + " users without a message and " + str(left.sysdat1_deficit) +
          " counts short: more than the postings in flight");

  auto t = now.txt.find(conference);
  long covered = 0;
  for (const HEADER& h : headers) covered += h.text_length;
  left.orphan_text = (t == now.txt.end() ? 0 : long(t->second.size())) - covered;
  left.marker = read_file(bbs.glimra + "/GLIMRA.DAT") == str(facts.calendar.month);
  return left;
}

// Where a kill fell, in the sysop's terms.
std::string kill_point(const RUN_FACTS& facts, const LEFT& left) {
  if (!left.marker) return "before the run marker: nothing changed";
  if (left.raised.empty() && left.orphan_text == 0) return "before the first user was raised";
  if (long(left.raised.size()) > left.headers) {
    if (left.number_surplus) return "users raised, texts and numbers taken, not every header";
    if (left.orphan_text) return "users raised, texts appended, no numbers yet";
    return "users raised, no message yet";
  }
  if (left.waiting_deficit) return "headers written, counts not yet raised";
  if (left.sender_deficit) return "headers written, counts not yet raised";
  if (left.sysdat1_deficit) return "headers and user counts written, SYSDAT1.DAT not yet";
  if (long(left.raised.size()) == long(facts.anniversary.size())) return "after the last posting";
  return "between two users";
}

// The month complete after the kills and one plain start.
void expect_month_complete(const RUN_FACTS& facts, const BBS& bbs, const CHILD& start,
                           long kills) {
  EXPECT_EQ(start.exit_code, 0) << start.out << start.err;
  FAULTS faults;
  const LEFT done = look(facts, bbs, snapshot(bbs), faults, kills);
  ASSERT_TRUE(faults.empty()) << "after the start: " << faults.str();
  EXPECT_EQ(done.raised, facts.anniversary);
  for (int u : facts.anniversary) {
    const std::string& name = facts.users[size_t(u - 1)].name;
    EXPECT_EQ(done.messaged.count(name) ? done.messaged.at(name) : 0, 1) << name;
  }
  EXPECT_EQ(listed_users(facts, bbs), facts.anniversary) << "the plain report lists the month";
  const std::string display = read_file(bbs.tribbs + "/DISPLAY/ANNIV.BBS");
  for (int u : facts.anniversary)
    EXPECT_NE(display.find(facts.users[size_t(u - 1)].name), std::string::npos)
        << "the display report lists " << facts.users[size_t(u - 1)].name;
  EXPECT_TRUE(done.marker);
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.JNL"));
}

struct CALLS {
  std::vector<long> changing;  // the file-changing calls of a whole start
  long total = 0;              // all its calls; minus the exit code when it failed
};

// One whole traced start on a copy of `state`: where its calls are.
CALLS trace_whole(const std::string& state, const std::string& root) {
  CALLS calls;
  copy_tree(state, root);
  BBS bbs(root);
  CHILD glimra = spawn({GLIMRA_BIN}, traced_in(bbs));
  TRACE_LOG log;
  calls.total = run_traced(glimra, -1, &log);
  calls.changing = log.changing;
  if (glimra.exit_code != 0) calls.total = -glimra.exit_code;
  std::filesystem::remove_all(root);
  return calls;
}

// A start on a copy of `state` killed before its file-changing call `at`.
void kill_start_at(const std::string& state, const std::string& root, long at) {
  copy_tree(state, root);
  BBS bbs(root);
  CHILD glimra = spawn({GLIMRA_BIN}, traced_in(bbs));
  run_traced(glimra, -1, nullptr, at);
  EXPECT_EQ(glimra.signal, SIGKILL) << "exit " << glimra.exit_code << glimra.out;
}

CHILD plain_start(const BBS& bbs) {
  SPAWN_OPTIONS options = traced_in(bbs);
  options.traced = false;
  CHILD start = spawn({GLIMRA_BIN}, options);
  finish(start, 60);
  return start;
}

TEST(KilledRun, EveryKillIsFinishedByOnePlainStart) {
  TEMP_DIR work;
  const std::string sample = work / "sample";
  // More anniversary users than one batch holds: kills in a batch after one
  // done, too.
  make_dirs(sample);
  ASSERT_EQ(make_sample(sample, 1000, 3, 5), "");
  RUN_FACTS facts{BBS(sample)};
  ASSERT_GT(long(facts.anniversary.size()), BATCH);
  ASSERT_GT(facts.sysop_number, 0);

  const CALLS run = trace_whole(sample, work / "full");
  if (run.total == -124) GTEST_SKIP() << "ptrace is not permitted on this host";
  ASSERT_GT(run.total, 0);

  std::map<std::string, int> seen;
  std::string mid_state;  // a kill state with about half the users done
  const long points = long(run.changing.size());
  for (long k = 0; k < points; ++k) {
    SCOPED_TRACE("kill before file-changing call " + str(k) + " of " + str(points));
    const std::string root = work / ("kill" + str(k));
    kill_start_at(sample, root, k);
    BBS bbs(root);
    FAULTS faults;
    const LEFT left = look(facts, bbs, snapshot(bbs), faults);
    ASSERT_TRUE(faults.empty()) << "after the kill: " << faults.str();
    ++seen[kill_point(facts, left)];
    if (mid_state.empty() && left.raised.size() * 2 >= facts.anniversary.size()) {
      mid_state = work / "mid";
      copy_tree(root, mid_state);
    }
    expect_month_complete(facts, bbs, plain_start(bbs), 1);
    // Done now: the next plain start is refused and changes nothing.
    const SNAPSHOT done = snapshot(bbs);
    const CHILD refused = plain_start(bbs);
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_NE(refused.out.find("Already processed"), std::string::npos) << refused.out;
    const SNAPSHOT same = snapshot(bbs);
    EXPECT_TRUE(same.users == done.users && same.hdr == done.hdr && same.txt == done.txt &&
                same.sysdat1 == done.sysdat1 && same.spm == done.spm);
    std::filesystem::remove_all(root);
  }
  std::printf("[ figures  ] %ld kills of a run of %ld system calls (%ld that change files):\n",
              points, run.total, points);
  for (const auto& [point, count] : seen) std::printf("[ figures  ]   %3d  %s\n", count, point.c_str());

  // The start that finishes the month, killed before each of its own calls;
  // at every fifth, the start that finishes that is killed half-way too.
  ASSERT_FALSE(mid_state.empty());
  const CALLS resume = trace_whole(mid_state, work / "resume");
  ASSERT_GT(resume.total, 0);
  const long resume_points = long(resume.changing.size());
  long again = 0;
  for (long k = 0; k < resume_points; ++k) {
    SCOPED_TRACE("finishing killed before file-changing call " + str(k) + " of " +
                 str(resume_points));
    const std::string root = work / ("resume" + str(k));
    kill_start_at(mid_state, root, k);
    BBS bbs(root);
    long kills = 2;
    if (k % 5 == 0) {
      const std::string state = work / ("state" + str(k));
      copy_tree(root, state);
      std::filesystem::remove_all(root);
      const CALLS next = trace_whole(state, root);
      if (next.changing.size() > 1) {
        kill_start_at(state, root, long(next.changing.size()) / 2);
        ++kills;
        ++again;
      } else {
        copy_tree(state, root);
      }
      std::filesystem::remove_all(state);
    }
    FAULTS faults;
    (void)look(facts, bbs, snapshot(bbs), faults, kills);
    ASSERT_TRUE(faults.empty()) << "after the kill: " << faults.str();
    expect_month_complete(facts, bbs, plain_start(bbs), kills);
    std::filesystem::remove_all(root);
  }
  std::printf("[ figures  ] %ld kills of a finishing start of %ld system calls (%ld that change "
              "files), %ld of them followed by a finishing killed again\n",
              resume_points, resume.total, resume_points, again);
}

}  // namespace
