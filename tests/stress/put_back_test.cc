// A posting that cannot be completed after its user was raised: the user is
// put back to the level and level date he had, the reports do not list him,
// the line on standard error says so, and the next run posts every user the
// failed run could not. Failures are made by the file-system shim (a sync
// that fails) and by a node that keeps the end of a message file locked.
#include <gtest/gtest.h>

#include <sstream>

#include "stress/stress_support.h"

namespace {

using namespace stress;

struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made = make_sample(dir.path, 200, 3, 11);
};

struct FAILURE_CASE {
  const char* name;
  std::map<std::string, std::string> shim;  // preloaded when not empty
  const char* held_end;  // a node keeps the end of this file locked (under TRIBBS)
  int held_size;
  int posted_first;      // users messaged before the failure
  bool message_stands;   // the failing user's header is in: he stays raised
};

const FAILURE_CASE failure_cases[] = {
    // The text is written, its sync fails: no header points at it.
    {"text_sync_at_the_first", {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.TXT"}}, nullptr, 0, 0, false},
    {"text_sync_at_the_third",
     {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.TXT"}, {"GLIMRA_SHIM_SYNC_PASS", "2"}}, nullptr, 0, 2, false},
    // The conference counter is advanced, its sync fails: a number is skipped.
    {"counter_sync_at_the_second",
     {{"GLIMRA_SHIM_FAIL_SYNC", "MCONF.DAT"}, {"GLIMRA_SHIM_SYNC_PASS", "1"}}, nullptr, 0, 1, false},
    // The raise itself does not reach the disk once; the put-back does. At
    // the first user the month is then left open: no user write went through.
    {"raise_sync_at_the_first",
     {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"}, {"GLIMRA_SHIM_SYNC_FAILS", "1"}}, nullptr, 0, 0,
     false},
    {"raise_sync_at_the_second",
     {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"},
      {"GLIMRA_SHIM_SYNC_PASS", "1"},
      {"GLIMRA_SHIM_SYNC_FAILS", "1"}},
     nullptr, 0, 1, false},
    // The header is written and its sync fails: the BBS shows the message.
    {"header_sync_at_the_second",
     {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.HDR"},
      {"GLIMRA_SHIM_SYNC_PASS", "1"},
      {"GLIMRA_SHIM_SYNC_FAILS", "1"}},
     nullptr, 0, 1, true},
    // A node keeps the end locked longer than the wait.
    {"text_end_held_by_a_node", {}, "MWORK/M0001.TXT", 1, 0, false},
    {"header_end_held_by_a_node", {}, "MWORK/M0001.HDR", 1024, 0, false},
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

std::vector<std::string> glimra_lines(const std::string& err) {
  std::istringstream lines(err);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("glimra: ", 0) == 0) found.push_back(line);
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

class FailedPosting : public ::testing::TestWithParam<FAILURE_CASE> {};

TEST_P(FailedPosting, PutsItsUserBackAndTheRerunPostsTheRest) {
  const FAILURE_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const RUN_FACTS facts(bbs);
  ASSERT_GE(facts.anniversary.size(), 4u);
  std::vector<int> in_order(facts.anniversary.begin(), facts.anniversary.end());
  const int failing = in_order[size_t(c.posted_first)];
  const USER& failing_user = facts.users[size_t(failing - 1)];

  CHILD node;
  if (c.held_end != nullptr) {
    // Made by the BBS, empty: the node locks where the first message goes.
    write_file(bbs.tribbs + "/" + c.held_end, "");
    node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", c.held_end, str(c.held_size), "1",
                  "30000"},
                 {});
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
  std::set<int> expected(in_order.begin(), in_order.begin() + c.posted_first);
  if (c.message_stands) expected.insert(failing);
  EXPECT_EQ(raised, expected);

  // One line, and it names the user and what became of him.
  const std::vector<std::string> lines = glimra_lines(glimra.err);
  ASSERT_EQ(lines.size(), 1u) << glimra.err;
  const std::string& line = lines[0];
  if (!c.message_stands) {
    EXPECT_EQ(screen_row(glimra.out, 18),
              failing_user.name + " is back at level " + str(failing_user.level) +
                  ", with no message.")
        << glimra.out;
    EXPECT_NE(line.find(failing_user.name + " (user " + str(failing) + ") was put back to level " +
                        str(failing_user.level) + " and has no message; the reports do not list "
                        "the user"),
              std::string::npos)
        << line;
    // Not in either report: the plain one is read back.
    EXPECT_EQ(listed_users(facts, bbs), std::set<int>(in_order.begin(), in_order.begin() + c.posted_first));
  }
  const bool marked = !expected.empty();
  EXPECT_EQ(file_present(bbs.glimra + "/GLIMRA.DAT"), marked);
  EXPECT_EQ(line.find("it finishes the month") != std::string::npos, marked) << line;
  if (!marked) {
    EXPECT_NE(line.find("the month is left open"), std::string::npos) << line;
  }

  // The rerun, as the line advises: every anniversary user ends with one message.
  unlink((bbs.glimra + "/GLIMRA.DAT").c_str());
  CHILD again = spawn({GLIMRA_BIN}, SPAWN_OPTIONS{bbs.glimra, glimra_env(bbs)});
  finish(again, 90);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  FAULTS rerun_faults;
  EXPECT_EQ(check_raised_have_messages(facts, snapshot(bbs), rerun_faults), facts.anniversary);
  EXPECT_TRUE(rerun_faults.empty()) << fault_list(rerun_faults);
}

// The disk refuses the put-back as well: the line says the raise may stand
// and what to give back by hand, and the month stays marked.
TEST(FailedPosting, APutBackThatFailsIsSaidWithWhatToGiveBack) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const RUN_FACTS facts(bbs);
  ASSERT_GE(facts.anniversary.size(), 2u);
  const USER& second = facts.users[size_t(*std::next(facts.anniversary.begin()) - 1)];
  CHILD glimra = run_with_shim(
      bbs, {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"}, {"GLIMRA_SHIM_SYNC_PASS", "1"}});
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  const std::vector<std::string> lines = glimra_lines(glimra.err);
  ASSERT_EQ(lines.size(), 1u) << glimra.err;
  EXPECT_NE(lines[0].find(second.name + " (user " + str(second.number) + ") may be left at level " +
                          str(facts.settings.new_level) +
                          " with no message: the raise could not be undone; give the user level " +
                          str(second.level) + " and level date " + second.level_date +
                          " again by hand; run Glimra again: it finishes the month"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(screen_row(glimra.out, 18), second.name + " may be left raised with no message (was level " +
                                            str(second.level) + ").")
      << glimra.out;
  EXPECT_TRUE(file_present(bbs.glimra + "/GLIMRA.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Postings, FailedPosting, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
