// A posting that cannot be completed after its user was raised: the user is
// put back to the level and level date he had, the reports do not list him,
// the line on standard error says so, and the next run posts every user the
// failed run could not. The postings go in batches sharing their syncs: a
// failure at a batch's sync puts back every user of that batch, one at a
// text or header only that posting and those after it. Failures are made by
// the file-system shim (a sync that fails) and by a node that keeps a place
// in a message file locked.
#include <gtest/gtest.h>

#include <sstream>

#include "stress/month_checks.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

// The most postings of one batch (the program's POSTINGS_PER_SYNC).
constexpr int BATCH = 32;

// One batch (fewer anniversary users than BATCH in any month), or more than
// one: 1,000 users of seed 11 give 42 to 69 of them, whatever the month.
struct SAMPLE {
  explicit SAMPLE(bool more_than_a_batch = false)
      : made(make_sample(dir.path, more_than_a_batch ? 1000 : 200, 3, 11)) {}
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made;
};

// What became of the users of the failing batch from the failing posting on.
enum class LEFT {
  put_back,         // raised, then given their old level back: no message
  counts_deferred,  // raised, messaged; their counts left to the next start
  whole,            // raised, messaged and counted; the sync after failed
};

struct FAILURE_CASE {
  const char* name;
  bool more_than_a_batch;
  std::map<std::string, std::string> shim;  // preloaded when not empty
  const char* held_end;  // a node locks this file (under TRIBBS) where posting
  int held_posting;      // held_posting's text or header goes (from 0)
  int posted_first;      // users messaged before the failing posting
  LEFT left;
};

const FAILURE_CASE failure_cases[] = {
    // A batch's text sync or counter failing: nobody of that batch has a
    // message (a text no header points at, a number skipped).
    {"text_sync", false, {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.TXT"}}, nullptr, 0, 0, LEFT::put_back},
    {"counter_sync", false, {{"GLIMRA_SHIM_FAIL_SYNC", "MCONF.DAT"}}, nullptr, 0, 0,
     LEFT::put_back},
    // At the second batch: the first stays whole.
    {"text_sync_at_the_second_batch", true,
     {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.TXT"}, {"GLIMRA_SHIM_SYNC_PASS", "1"}}, nullptr, 0, BATCH,
     LEFT::put_back},
    {"counter_sync_at_the_second_batch", true,
     {{"GLIMRA_SHIM_FAIL_SYNC", "MCONF.DAT"}, {"GLIMRA_SHIM_SYNC_PASS", "1"}}, nullptr, 0, BATCH,
     LEFT::put_back},
    // The headers are written and their sync fails: the BBS shows the
    // messages, so their users stay raised.
    {"header_sync", false, {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.HDR"}, {"GLIMRA_SHIM_SYNC_FAILS", "1"}},
     nullptr, 0, 0, LEFT::counts_deferred},
    {"header_sync_at_the_second_batch", true,
     {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.HDR"},
      {"GLIMRA_SHIM_SYNC_PASS", "1"},
      {"GLIMRA_SHIM_SYNC_FAILS", "1"}},
     nullptr, 0, BATCH, LEFT::counts_deferred},
    // The raises and counts are synced after the batch's messages: once that
    // fails, there is nothing to put back.
    {"raises_sync", false, {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"}, {"GLIMRA_SHIM_SYNC_FAILS", "1"}},
     nullptr, 0, 0, LEFT::whole},
    {"raises_sync_at_the_second_batch", true,
     {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"},
      {"GLIMRA_SHIM_SYNC_PASS", "1"},
      {"GLIMRA_SHIM_SYNC_FAILS", "1"}},
     nullptr, 0, BATCH, LEFT::whole},
    // A node keeps a place locked longer than the wait: the postings before
    // a text it holds still get their messages; the headers go in one write,
    // so a place held anywhere among them keeps out the whole batch.
    {"text_end_held_at_the_first", false, {}, "MWORK/M0001.TXT", 0, 0, LEFT::put_back},
    {"text_end_held_at_the_third", false, {}, "MWORK/M0001.TXT", 2, 2, LEFT::put_back},
    {"header_end_held_at_the_first", false, {}, "MWORK/M0001.HDR", 0, 0, LEFT::put_back},
    {"header_end_held_at_the_third", false, {}, "MWORK/M0001.HDR", 2, 0, LEFT::put_back},
};

std::string fault_list(const FAULTS& f) { return f.empty() ? "" : f.str(); }

// Row n (from 1) of the screen snapshot.
std::string screen_row(const std::string& out, int row) {
  std::istringstream lines(out);
  std::string line;
  for (int i = 1; std::getline(lines, line); ++i)
    if (i == row) return line;
  return "";
}

// The cause lines; the run's summary of whom it raised, its last line, aside.
std::vector<std::string> glimra_lines(const std::string& err) {
  std::istringstream lines(err);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("glimra: ", 0) == 0 && line.find(": the run did not go through, but ") == std::string::npos)
      found.push_back(line);
  return found;
}

CHILD run_with_shim(const BBS& bbs, const std::map<std::string, std::string>& shim) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = glimra_env(bbs);
  if (!shim.empty()) options.env["LD_PRELOAD"] = GLIMRA_FS_SHIM;
  options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  for (const auto& [k, v] : shim) options.env[k] = v;
  CHILD glimra = spawn({GLIMRA_SHORT_RETRY_BIN}, options);
  finish(glimra, 90);
  return glimra;
}

// Every raised user has exactly one message of Glimra's, nobody else has one,
// and nobody was raised but an anniversary user. Returns the raised users.
std::set<int> check_raised_have_messages(const RUN_FACTS& facts, const SNAPSHOT& now, FAULTS& f) {
  check_record_files(facts.before, now, f);
  check_message_files(now, f, false);
  const std::map<std::string, int> messaged = glimra_messages(facts, now);
  std::set<int> raised_users;
  const std::vector<USER> users = now.user_list();
  for (const USER& u : facts.users) {
    const USER& a = users[size_t(u.number - 1)];
    const bool raised = a.level != u.level || a.level_date != u.level_date;
    const int messages = messaged.count(u.name) ? messaged.at(u.name) : 0;
    if (raised) raised_users.insert(u.number);
    if (raised && !facts.anniversary.count(u.number)) f.add("user " + str(u.number) + " raised");
    if (raised && messages != 1)
      f.add("user " + str(u.number) + " raised with " + str(messages) + " messages");
    if (!raised && messages != 0)
      f.add("user " + str(u.number) + " not raised, " + str(messages) + " messages");
  }
  return raised_users;
}

// A node that locks, in `file` (under TRIBBS, made empty as the BBS makes
// it), the place where the text or header of posting k goes.
CHILD hold_place_of_posting(const BBS& bbs, const RUN_FACTS& facts, const char* file, int k) {
  write_file(bbs.tribbs + "/" + file, "");
  const bool text = std::string(file).find(".TXT") != std::string::npos;
  // Each text takes the body and its NUL; each header a record of 1024 bytes.
  const long size = text ? 1 : 1024;
  const long record = text ? long(k) * long(facts.body.size() + 1) + 1 : k + 1;
  return spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", file, str(size), str(record), "30000"}, {});
}

// The rerun, as the lines advise: the month ends complete, every anniversary
// user raised once with exactly one message, no count made twice or left out.
void check_rerun_finishes(const RUN_FACTS& facts, const BBS& bbs) {
  CHILD again = spawn({GLIMRA_BIN}, SPAWN_OPTIONS{bbs.glimra, glimra_env(bbs)});
  finish(again, 120);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  FAULTS faults;
  const SHORTFALL shortfall = check_month_done(facts, bbs, faults);
  EXPECT_TRUE(faults.empty()) << fault_list(faults);
  EXPECT_FALSE(shortfall.any()) << "counts short: total " << shortfall.bbs_total << ", sender "
                                << shortfall.sender << ", waiting " << shortfall.waiting;
}

// The run's last line, the summary of whom it raised (when it raised anyone).
std::string last_line(const std::string& err) {
  return err.substr(err.rfind('\n', err.size() - 2) + 1);
}

class FailedPosting : public ::testing::TestWithParam<FAILURE_CASE> {};

TEST_P(FailedPosting, PutsItsBatchBackAndTheRerunPostsTheRest) {
  const FAILURE_CASE& c = GetParam();
  SAMPLE sample(c.more_than_a_batch);
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const RUN_FACTS facts(bbs);
  const std::vector<int> in_order(facts.anniversary.begin(), facts.anniversary.end());
  const int n = int(in_order.size());
  if (c.more_than_a_batch) ASSERT_GT(n, BATCH + 1);
  else ASSERT_TRUE(n >= 4 && n <= BATCH) << n;
  // The users the failure concerns: from the failing posting to its batch's end.
  const int batch_end = std::min((c.posted_first / BATCH + 1) * BATCH, n);
  const int concerned = batch_end - c.posted_first;

  CHILD node;
  if (c.held_end != nullptr) {
    node = hold_place_of_posting(bbs, facts, c.held_end, c.held_posting);
    ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;
  }
  CHILD glimra = run_with_shim(bbs, c.shim);
  if (c.held_end != nullptr) {
    kill(node.pid, SIGKILL);
    finish(node, 10);
  }
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;

  const SNAPSHOT after = snapshot(bbs);
  FAULTS faults;
  const std::set<int> raised = check_raised_have_messages(facts, after, faults);
  EXPECT_TRUE(faults.empty()) << fault_list(faults);
  const int raised_to = c.left == LEFT::put_back ? c.posted_first : batch_end;
  const std::set<int> expected(in_order.begin(), in_order.begin() + raised_to);
  EXPECT_EQ(raised, expected);
  // Not in either report once put back: the plain one is read back.
  EXPECT_EQ(listed_users(facts, bbs), expected);

  const std::vector<std::string> lines = glimra_lines(glimra.err);
  ASSERT_FALSE(lines.empty()) << glimra.err;
  const std::string& line = lines.back();
  const USER& last_concerned = facts.users[size_t(in_order[size_t(batch_end - 1)] - 1)];
  if (c.left == LEFT::whole) {
    // Only the file is named: every user of the batch has his message.
    EXPECT_EQ(lines.size(), 1u) << glimra.err;
    EXPECT_NE(line.find("Unable to write: C:\\TRIBBS\\MWORK\\USERS.DAT"), std::string::npos) << line;
    EXPECT_EQ(line.find("named above"), std::string::npos) << line;
  } else if (concerned == 1) {
    // One user alone: the line names him.
    EXPECT_EQ(lines.size(), 1u) << glimra.err;
    const USER& u = last_concerned;
    EXPECT_NE(line.find(c.left == LEFT::put_back
                            ? u.name + " (user " + str(u.number) + ") was put back to level " +
                                  str(u.level) + " and has no message; the reports do not list the user"
                            : u.name + " (user " + str(u.number) +
                                  ") was raised and sent the message; its counts were not made "
                                  "yet: the next start makes them"),
              std::string::npos)
        << line;
  } else {
    // A line for each user of the batch the failure concerns, in order, and
    // the last says how many.
    ASSERT_EQ(lines.size(), size_t(concerned) + 1) << glimra.err;
    for (int i = 0; i < concerned; ++i) {
      const USER& u = facts.users[size_t(in_order[size_t(c.posted_first + i)] - 1)];
      const std::string who = "glimra: " + u.name + " (user " + str(u.number) + ") ";
      EXPECT_EQ(lines[size_t(i)],
                c.left == LEFT::put_back
                    ? who + "was put back to level " + str(u.level) + " and has no message"
                    : who + "was raised and sent the message; its counts were not made yet: the "
                            "next start makes them");
    }
    EXPECT_NE(line.find(str(concerned) + " users of the batch in hand are named above" +
                        (c.left == LEFT::put_back ? "; the reports do not list those put back" : "")),
              std::string::npos)
        << line;
  }
  if (c.left == LEFT::put_back) {
    // Row 18 names each user put back in turn: the last stays.
    EXPECT_EQ(screen_row(glimra.out, 18),
              last_concerned.name + " is back at level " + str(last_concerned.level) +
                  ", with no message.")
        << glimra.out;
    if (!expected.empty()) {
      EXPECT_NE(line.find("; the users before were raised and sent their message"), std::string::npos)
          << line;
    }
  } else {
    EXPECT_EQ(screen_row(glimra.out, 18).find("no message"), std::string::npos) << glimra.out;
  }

  const bool marked = !expected.empty();
  // The run's last line names whom it did raise; a run that raised nobody
  // has none.
  const std::string last = last_line(glimra.err);
  EXPECT_EQ(last.find(": the run did not go through, but ") != std::string::npos, marked) << glimra.err;
  if (marked) {
    // It names the first of them and counts them all.
    const std::string k = str(long(expected.size()));
    EXPECT_NE(last.find(": the run did not go through, but " + k + " users were raised and " + k +
                        " messages posted: " + facts.users[size_t(in_order[0] - 1)].name),
              std::string::npos)
        << last;
  }
  EXPECT_EQ(file_present(bbs.glimra + "/GLIMRA.DAT"), marked);
  EXPECT_EQ(line.find("run Glimra again: it finishes the month") != std::string::npos, marked) << line;
  if (!marked) {
    EXPECT_NE(line.find("; no user was changed, and the month is left open: run Glimra again"),
              std::string::npos)
        << line;
  }

  check_rerun_finishes(facts, bbs);
}

// The disk refuses the put-backs as well: each line says the raise may stand
// and what to give back by hand, and the month stays marked. The put-back's
// write went through before its sync failed, so the rerun finds the users as
// they were and finishes the month.
TEST(FailedPosting, APutBackThatFailsIsSaidWithWhatToGiveBack) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const RUN_FACTS facts(bbs);
  const std::vector<int> in_order(facts.anniversary.begin(), facts.anniversary.end());
  ASSERT_TRUE(in_order.size() >= 2 && in_order.size() <= size_t(BATCH)) << in_order.size();
  // Nobody's text goes in, so the whole batch is put back; the raises are not
  // synced before, so the first sync of USERS.DAT is the first put-back's.
  CHILD node = hold_place_of_posting(bbs, facts, "MWORK/M0001.TXT", 0);
  ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;
  CHILD glimra = run_with_shim(bbs, {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"}});
  kill(node.pid, SIGKILL);
  finish(node, 10);
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  const std::vector<std::string> lines = glimra_lines(glimra.err);
  ASSERT_EQ(lines.size(), in_order.size() + 1) << glimra.err;
  for (size_t i = 0; i < in_order.size(); ++i) {
    const USER& u = facts.users[size_t(in_order[i] - 1)];
    EXPECT_EQ(lines[i], "glimra: " + u.name + " (user " + str(u.number) + ") may be left at level " +
                            str(facts.settings.new_level) +
                            " with no message: the raise could not be undone; give the user level " +
                            str(u.level) + " and level date " + u.level_date + " again by hand");
  }
  EXPECT_NE(lines.back().find(str(long(in_order.size())) +
                              " users of the batch in hand are named above (the reports still "
                              "list those put back); run Glimra again: it finishes the month"),
            std::string::npos)
      << lines.back();
  const USER& last = facts.users[size_t(in_order.back() - 1)];
  EXPECT_EQ(screen_row(glimra.out, 18),
            last.name + " may be left raised with no message (was level " + str(last.level) + ").")
      << glimra.out;
  EXPECT_TRUE(file_present(bbs.glimra + "/GLIMRA.DAT"));

  check_rerun_finishes(facts, bbs);
}

INSTANTIATE_TEST_SUITE_P(Postings, FailedPosting, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
