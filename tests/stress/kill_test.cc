// glimra killed (SIGKILL) at many points of its run, each time on a fresh copy
// of one sample BBS: right before one of the system calls that can change a
// file, chosen evenly over all of them with a fixed seed. What is left must be
// whole, and a second run (after the sysop removes GLIMRA.DAT) must finish
// the month without raising or messaging anybody twice.
#include <gtest/gtest.h>

#include <random>

#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr int KILLS = 40;          // at calls that change files
constexpr int ANYWHERE_KILLS = 8;  // at any call, the start-up's included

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

LEFT look(const RUN_FACTS& facts, const BBS& bbs, const SNAPSHOT& now, FAULTS& f) {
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
  for (long* v : {&left.number_surplus, &left.sysdat1_deficit, &left.sender_deficit,
                  &left.waiting_deficit})
    if (*v < 0 || *v > 1) f.add("a counter is " + str(*v) + " off from the headers");
  // Raised users without a message: only the one the kill caught between its
  // record and its header.
  if (long(left.raised.size()) - left.headers < 0 || long(left.raised.size()) - left.headers > 1)
    f.add(str(long(left.raised.size())) + " raised users, " + str(left.headers) + " messages");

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
    if (left.number_surplus) return "a user raised, text and number taken, no header";
    if (left.orphan_text) return "a user raised, text appended, no header";
    return "a user raised, no message yet";
  }
  if (left.waiting_deficit) return "header written, counts not yet raised";
  if (left.sender_deficit) return "header written, counts not yet raised";
  if (left.sysdat1_deficit) return "header and user counts written, SYSDAT1.DAT not yet";
  if (long(left.raised.size()) == long(facts.anniversary.size())) return "after the last posting";
  return "between two users";
}

TEST(KilledRun, LeavesWholeRecordsAndASecondRunFinishesTheMonth) {
  TEMP_DIR work;
  const std::string sample = work / "sample";
  ASSERT_EQ(make_kill_sample(sample), "");
  RUN_FACTS facts{BBS(sample)};
  ASSERT_GE(facts.anniversary.size(), 10u);
  ASSERT_GT(facts.sysop_number, 0);

  // One whole traced run: where the calls that change files are.
  TRACE_LOG log;
  const std::vector<long>& changing = log.changing;
  long total = 0;
  {
    const std::string root = work / "full";
    copy_tree(sample, root);
    BBS bbs(root);
    SPAWN_OPTIONS options = traced_in(bbs);
    CHILD glimra = spawn({GLIMRA_BIN}, options);
    total = run_traced(glimra, -1, &log);
    if (glimra.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
    ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
    ASSERT_GT(changing.size(), size_t(KILLS));
  }

  // Kill points: before one file-changing call in each of KILLS equal
  // stretches of them (counted in the killed run itself, so other calls that
  // vary from run to run do not move them), and before a few calls anywhere.
  struct POINT {
    long changes, calls;
  };
  std::mt19937_64 random(20261222);
  std::vector<POINT> points;
  for (int k = 0; k < KILLS; ++k) {
    const size_t from = changing.size() * size_t(k) / KILLS;
    const size_t to = changing.size() * size_t(k + 1) / KILLS;
    points.push_back({long(from + size_t(random() % (to - from))), -1});
  }
  for (int k = 0; k < ANYWHERE_KILLS; ++k)
    points.push_back({-1, long(random() % uint64_t(total))});

  std::map<std::string, int> seen;
  int killed = 0;
  for (int k = 0; k < int(points.size()); ++k) {
    const POINT& point = points[size_t(k)];
    SCOPED_TRACE("kill " + str(k) + " before " +
                 (point.changes >= 0 ? "file-changing call " + str(point.changes)
                                     : "system call " + str(point.calls)) +
                 " of " + str(long(changing.size())) + " and " + str(total));
    const std::string root = work / ("kill" + str(k));
    copy_tree(sample, root);
    BBS bbs(root);
    SPAWN_OPTIONS options = traced_in(bbs);
    CHILD glimra = spawn({GLIMRA_BIN}, options);
    run_traced(glimra, point.calls, nullptr, point.changes);
    ASSERT_EQ(glimra.signal, SIGKILL) << "exit " << glimra.exit_code << glimra.out;
    ++killed;

    FAULTS faults;
    const LEFT left = look(facts, bbs, snapshot(bbs), faults);
    ASSERT_TRUE(faults.empty()) << "after the kill: " << faults.str();
    ++seen[kill_point(facts, left)];

    // The marker refuses a second run this month, and that run changes nothing.
    const SNAPSHOT killed_state = snapshot(bbs);
    options.traced = false;
    if (left.marker) {
      CHILD refused = spawn({GLIMRA_BIN}, options);
      finish(refused, 60);
      EXPECT_EQ(refused.exit_code, 1) << refused.out;
      EXPECT_NE(refused.out.find("Already processed"), std::string::npos) << refused.out;
      const SNAPSHOT same = snapshot(bbs);
      EXPECT_TRUE(same.users == killed_state.users && same.hdr == killed_state.hdr &&
                  same.txt == killed_state.txt && same.mconf == killed_state.mconf &&
                  same.sysdat1 == killed_state.sysdat1 && same.spm == killed_state.spm);
    }

    // The sysop removes GLIMRA.DAT and runs again, to the end.
    std::filesystem::remove(bbs.glimra + "/GLIMRA.DAT");
    CHILD again = spawn({GLIMRA_BIN}, options);
    finish(again, 60);
    ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
    const SNAPSHOT after = snapshot(bbs);
    FAULTS rerun;
    const LEFT done = look(facts, bbs, after, rerun);
    ASSERT_TRUE(rerun.empty()) << "after the second run: " << rerun.str();

    // Everybody raised once; those raised before the kill were not taken again.
    EXPECT_EQ(done.raised, facts.anniversary);
    for (const auto& [name, count] : left.messaged)
      EXPECT_EQ(done.messaged.at(name), count) << name << " was messaged again";
    // Messages: one each, but for the user the kill caught between record
    // and header, who has none.
    std::set<int> unmessaged;
    for (int u : facts.anniversary)
      if (!done.messaged.count(facts.users[size_t(u - 1)].name)) unmessaged.insert(u);
    std::set<int> caught;
    for (int u : left.raised)
      if (!left.messaged.count(facts.users[size_t(u - 1)].name)) caught.insert(u);
    EXPECT_EQ(unmessaged, caught);
    // The reports of the second run list only the users it raised.
    std::set<int> raised_again;
    for (int u : done.raised)
      if (!left.raised.count(u)) raised_again.insert(u);
    EXPECT_EQ(listed_users(facts, bbs), raised_again);
    // What the kill left undone stays undone, nothing else is missing.
    EXPECT_EQ(done.number_surplus, left.number_surplus);
    EXPECT_EQ(done.sysdat1_deficit, left.sysdat1_deficit);
    EXPECT_EQ(done.sender_deficit, left.sender_deficit);
    EXPECT_EQ(done.waiting_deficit, left.waiting_deficit);
    EXPECT_EQ(done.orphan_text, left.orphan_text);
    std::filesystem::remove_all(root);
  }

  std::printf("[ figures  ] %d kills of %ld system calls (%zu that change files):\n", killed,
              total, changing.size());
  for (const auto& [point, count] : seen) std::printf("[ figures  ]   %2d  %s\n", count, point.c_str());
}

}  // namespace
