// Stops while a node holds what the batch in hand needs, in pairs and at
// random times: only SIGKILL may cut a posting. After every stop nobody is
// raised without his message (nor messaged without his raise and counts),
// both reports list exactly the users raised, the lines name each user of
// the batch left without his message, the cause line names the signal, the
// exit code is 128 + the first signal's number, and the next start finishes
// the month with every user done once.
#include <gtest/gtest.h>

#include <random>

#include "e2e/tmux_support.h"
#include "stress/stop_checks.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

struct HOLD_CASE {
  const char* name;
  HOLD hold;
  std::vector<int> signals;
  double gap = 0.5;  // seconds between two signals
  int counted = -1;  // the further signals the line must count (-1: not asked)
};

const HOLD_CASE hold_cases[] = {
    {"text_sigterm", HOLD::next_text, {SIGTERM}},
    {"text_two_sigterms", HOLD::next_text, {SIGTERM, SIGTERM}},
    {"text_sigquit", HOLD::next_text, {SIGQUIT}},
    {"text_sigalrm", HOLD::next_text, {SIGALRM}},
    {"text_sigint_then_sigquit", HOLD::next_text, {SIGINT, SIGQUIT, SIGALRM}},
    // All at once: the later ones come while the run is finishing. Linux
    // delivers signals pending together lowest number first: SIGHUP is
    // the one acted on.
    {"text_three_kinds_at_once", HOLD::next_text, {SIGHUP, SIGQUIT, SIGTERM}, 0, 2},
    {"text_two_sigterms_at_once", HOLD::next_text, {SIGTERM, SIGTERM}, 0},
    {"record_two_sigterms", HOLD::next_record, {SIGTERM, SIGTERM}},
    {"record_sighup_then_sigterm", HOLD::next_record, {SIGHUP, SIGTERM}},
    {"later_record_sigterm", HOLD::later_record, {SIGTERM}},
    {"later_record_two_sigints", HOLD::later_record, {SIGINT, SIGINT}},
};

// The users the pass had gone by when the batch's posting was cut: a full
// batch is posted at its last user, a smaller one after the pass's last.
int passed_when_posted(const HELD_BBS& held) {
  return held.batch.size() == size_t(POSTINGS_PER_SYNC) ? held.batch.back() - 1
                                                          : STOP_SAMPLE_USERS - 1;
}

// The stop's line. A node holding a user's record holds up the walk that
// chooses the month's users, before anyone is changed: the stop then leaves
// the month open. One holding the last user's record in the pass leaves the
// batch before him posted. One holding the second text leaves the first
// user messaged and every other user of the batch put back, each named.
std::string expected_line(const HELD_BBS& held, const HOLD_CASE& c) {
  const std::string head = std::string("glimra: stopped by ") + stop_name(c.signals[0]) + " after ";
  const std::string of = " of " + str(STOP_SAMPLE_USERS) + " users";
  const std::string finishes = "; the display report was not moved; run Glimra again: it "
                               "finishes the month";
  switch (c.hold) {
    case HOLD::next_record:
      return head + "0" + of + ", before any user was changed";
    case HOLD::later_record:
      return head + str(held.last - 1) + of + ": the " +
             str(long(held.facts.anniversary.size()) - 1) +
             " raised so far are in both reports and were sent their message" + finishes;
    case HOLD::next_text:
      break;
  }
  std::string line =
      head + str(passed_when_posted(held)) + of + ", during the next user's message: ";
  const size_t put = held.batch.size() - 1;
  if (put == 1) {
    line += held.put_back(held.second) + "; the reports do not list the user";
  } else {
    std::string above;
    for (size_t i = 1; i < held.batch.size(); ++i)
      above += "glimra: " + held.put_back(held.batch[i]) + "\n";
    line = above + line + str(long(put)) + " users of the batch in hand are named above; the " +
           "reports do not list those put back";
  }
  return line + "; the users before were raised and sent their message" + finishes;
}

// As the stop's line says: once the node let go, the next start finishes
// the month, each user raised, messaged and counted once (but for counts
// `left` the line said to add by hand).
void expect_next_start_finishes(const HELD_BBS& held, const INCREMENTS& left = INCREMENTS()) {
  CHILD again = start_glimra(held.sample.bbs, "0");
  finish(again, 120);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  FAULTS faults;
  check_complete_run(held.facts, snapshot(held.sample.bbs), left, faults);
  EXPECT_TRUE(faults.empty()) << faults.str();
  EXPECT_EQ(listed_users(held.facts, held.sample.bbs), held.facts.anniversary);
  EXPECT_FALSE(file_present(held.sample.bbs.glimra + "/GLIMRA.JNL"));
}

class HeldByANode : public ::testing::TestWithParam<HOLD_CASE> {};

TEST_P(HeldByANode, AStopCutsTheWaitAndLeavesNobodyHalfDone) {
  const HOLD_CASE& c = GetParam();
  HELD_BBS held;
  ASSERT_EQ(held.sample.made, "");
  CHILD glimra;
  if (c.hold == HOLD::later_record) {
    // The node takes the record once the walk is over (a user is raised),
    // while the pass, slowed to about 9 ms a user, is still far from it.
    glimra = start_glimra(held.sample.bbs, "0.15");
    for (const double end = now_seconds() + 60;
         raised_users(held.facts, snapshot(held.sample.bbs)).empty() && now_seconds() < end;)
      pump(glimra, 5);
    ASSERT_TRUE(held.hold(c.hold)) << held.node.err;
    // The node had it before the pass came to him (the pass holds a record
    // from its read until the raise is written).
    ASSERT_EQ(raised_users(held.facts, snapshot(held.sample.bbs)).count(held.last), 0u)
        << "the pass reached the last user before the node";
    // The pass at the held record: everyone before him raised.
    std::set<int> before_last = held.facts.anniversary;
    before_last.erase(held.last);
    for (const double end = now_seconds() + 60;
         raised_users(held.facts, snapshot(held.sample.bbs)) != before_last && now_seconds() < end;)
      pump(glimra, 10);
    ASSERT_EQ(raised_users(held.facts, snapshot(held.sample.bbs)), before_last) << glimra.out;
  } else {
    ASSERT_TRUE(held.hold(c.hold)) << held.node.err;
    glimra = start_glimra(held.sample.bbs, "0");
    if (c.hold == HOLD::next_text) {
      ASSERT_TRUE(wait_for_held_text(held, &glimra)) << glimra.out;
    }
  }
  settle(&glimra, 1.5);
  ASSERT_EQ(waitpid(glimra.pid, nullptr, WNOHANG), 0) << "the run did not wait for the node";
  // The batch's messages wait for the node: none is in yet.
  if (c.hold != HOLD::later_record || held.facts.anniversary.size() <= size_t(POSTINGS_PER_SYNC)) {
    EXPECT_EQ(glimra_messages(held.facts, snapshot(held.sample.bbs)).size(), 0u);
  }
  for (size_t i = 0; i < c.signals.size(); ++i) {
    if (i > 0 && c.gap > 0) settle(&glimra, c.gap);
    kill(glimra.pid, c.signals[i]);
  }
  finish(glimra, 120);
  // The run ended while the node still held on: the stop did not wait for it.
  EXPECT_EQ(waitpid(held.node.pid, nullptr, WNOHANG), 0) << "the node let go first";
  held.let_go();

  EXPECT_EQ(glimra.signal, 0) << "killed by signal " << glimra.signal;
  EXPECT_EQ(glimra.exit_code, 128 + c.signals[0]) << glimra.out << glimra.err;
  EXPECT_NE(glimra.err.find(expected_line(held, c)), std::string::npos) << glimra.err;
  if (c.counted > 0) {
    EXPECT_NE(glimra.err.find("glimra: " + str(c.counted) + " more stop signals came while the run "
                              "was finishing; they changed nothing"),
              std::string::npos)
        << glimra.err;
  }
  switch (c.hold) {
    case HOLD::next_record:
      EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, false), std::set<int>{});
      EXPECT_FALSE(file_present(held.sample.bbs.glimra + "/GLIMRA.DAT")) << "the month left open";
      break;
    case HOLD::later_record: {
      std::set<int> before_last = held.facts.anniversary;
      before_last.erase(held.last);
      EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, true), before_last);
      EXPECT_EQ(read_file(held.sample.bbs.glimra + "/GLIMRA.DAT"), str(held.facts.calendar.month));
      break;
    }
    case HOLD::next_text:
      EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, true),
                std::set<int>{held.first});
      EXPECT_EQ(read_file(held.sample.bbs.glimra + "/GLIMRA.DAT"), str(held.facts.calendar.month));
      break;
  }
  expect_next_start_finishes(held);
}

INSTANTIATE_TEST_SUITE_P(Stops, HeldByANode, ::testing::ValuesIn(hold_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the batch's headers are in, its messages stand: a stop that cuts the
// wait for the second user's waiting count (a node holds his USERS.SPM
// record) ends the run with the whole batch raised and messaged; the lines
// say which of his counts to add by hand, and that the next start makes
// the counts of the users after him.
TEST(HeldByANode, AStopAfterTheHeadersLeavesTheMessagesAndSaysSo) {
  HELD_BBS held;
  ASSERT_EQ(held.sample.made, "");
  ASSERT_GE(held.facts.anniversary.size(), 3u);
  held.first = *held.facts.anniversary.begin();
  held.second = *std::next(held.facts.anniversary.begin());
  const long spm = held.facts.spm_record(held.second, held.facts.settings.conference);
  held.node = spawn({GLIMRA_NODE_SIM_BIN, held.sample.bbs.tribbs, "hold", "MWORK/USERS.SPM", "13",
                     str(spm), "600000"},
                    {});
  ASSERT_TRUE(wait_for_line(held.node, "held", 30)) << held.node.err;
  CHILD glimra = start_glimra(held.sample.bbs, "0");
  ASSERT_TRUE(wait_for_user_done(held, held.batch.back(), &glimra)) << glimra.out;
  settle(&glimra, 1.5);
  ASSERT_EQ(waitpid(glimra.pid, nullptr, WNOHANG), 0) << "the run did not wait for the node";
  kill(glimra.pid, SIGTERM);
  finish(glimra, 120);
  held.let_go();

  EXPECT_EQ(glimra.exit_code, 128 + SIGTERM) << glimra.err;
  const std::string& name = held.facts.users[size_t(held.second - 1)].name;
  std::string lines = "glimra: " + name + " (user " + str(held.second) +
                      ") was raised and sent the message, but it was not counted in: the messages "
                      "waiting of " + name + " in conference " +
                      str(held.facts.settings.conference) + " (record " + str(spm) +
                      " of USERS.SPM), the BBS's messages posted (record 1 of SYSDAT1.DAT); add 1 "
                      "to each by hand";
  lines += ", as README's \"Counts a run left unmade\" says\n";
  ASSERT_GE(held.batch.size(), 3u) << "a batch of three or more wanted";
  for (size_t i = 2; i < held.batch.size(); ++i) {
    const int u = held.batch[i];
    lines += "glimra: " + held.facts.users[size_t(u - 1)].name + " (user " + str(u) +
             ") was raised and sent the message; its counts were not made yet: the next start "
             "makes them\n";
  }
  lines += "glimra: stopped by SIGTERM after " + str(passed_when_posted(held)) + " of " +
           str(STOP_SAMPLE_USERS) + " users, during the next user's message: " +
           str(long(held.batch.size() - 1)) +
           " users of the batch in hand are named above; the display report was not moved; run "
           "Glimra again: it finishes the month";
  EXPECT_NE(glimra.err.find(lines), std::string::npos) << glimra.err;
  const std::set<int> batch(held.batch.begin(), held.batch.end());
  const SNAPSHOT after = snapshot(held.sample.bbs);
  EXPECT_EQ(raised_users(held.facts, after), batch);
  std::map<std::string, int> messaged = glimra_messages(held.facts, after);
  for (int u : batch) EXPECT_EQ(messaged[held.facts.users[size_t(u - 1)].name], 1) << u;
  EXPECT_EQ(after.waiting(spm), held.facts.before.waiting(spm)) << "the node held it throughout";
  EXPECT_EQ(listed_users(held.facts, held.sample.bbs), batch);

  // The next start makes the counts it was left, and only those.
  INCREMENTS by_hand;
  by_hand.waiting[spm] = -1;
  by_hand.sysdat1 = -1;
  expect_next_start_finishes(held, by_hand);
}

// The same on a terminal: two Ctrl+C as the sysop types them, and output to
// a file (a log), two SIGTERMs; both while the node holds the next text.
TEST(HeldByANode, TwoCtrlCOnATerminalAndTwoSigtermsIntoALog) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "log file");
    HELD_BBS held;
    ASSERT_EQ(held.sample.made, "");
    ASSERT_TRUE(held.hold(HOLD::next_text)) << held.node.err;
    const BBS& bbs = held.sample.bbs;
    const std::string log = held.sample.dir.path + "/glimra.log";
    // The shell outlives a Ctrl+C that comes after glimra has ended (a trap,
    // not an ignore: glimra gets the signal's default back at its exec).
    std::string command = "trap : INT; cd '" + bbs.glimra + "' &&";
    for (const auto& [name, value] : glimra_env(bbs, "0")) command += " " + name + "='" + value + "'";
    command += terminal ? " " GLIMRA_BIN "; status=$?; printf after; (exit $status)"
                        : " exec " GLIMRA_BIN " >> '" + log + "' 2>&1";
    const int first = terminal ? SIGINT : SIGTERM;
    int status = -1;
    std::string output;
    if (terminal) {
      TMUX tmux;
      ASSERT_TRUE(tmux.start(command));
      ASSERT_TRUE(wait_for_held_text(held, nullptr));
      settle(nullptr, 1.5);
      tmux.tmux({"send-keys", "-t", "glimra", "C-c"});
      settle(nullptr, 0.1);
      tmux.tmux({"send-keys", "-t", "glimra", "C-c"});
      ASSERT_TRUE(tmux.wait_for_end(output, status));
      // The lines naming each user put back scroll the screen: its history
      // too. (A second Ctrl+C that came after the end may scroll it more.)
      output = tmux.tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "glimra"}).out;
      EXPECT_NE(output.find("Stopped by SIGINT after " + str(passed_when_posted(held)) + " of "),
                std::string::npos)
          << output;
    } else {
      CHILD glimra = spawn({"/bin/sh", "-c", command}, {});
      ASSERT_TRUE(wait_for_held_text(held, &glimra));
      settle(&glimra, 1.5);
      kill(glimra.pid, SIGTERM);
      settle(&glimra, 0.5);
      kill(glimra.pid, SIGTERM);
      finish(glimra, 60);
      status = glimra.exit_code;
      output = read_file(log);
      EXPECT_NE(output.find(expected_line(held, {"log", HOLD::next_text, {SIGTERM}})),
                std::string::npos)
          << output;
    }
    held.let_go();
    EXPECT_EQ(status, 128 + first) << output;
    EXPECT_EQ(expect_nobody_half_done(held.facts, bbs, true), std::set<int>{held.first});
  }
}

// One stop signal, or two in quick succession, at a random moment of a
// run: whichever user it meets, nobody is left half done. The seed is
// printed, so a failing moment can be found again.
TEST(RandomStops, NobodyIsEverHalfDone) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + str(long(seed)));
  std::mt19937 random(seed);
  const int kinds[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM};
  TEMP_DIR master;
  make_dirs(master.path + "/bbs");
  ASSERT_EQ(make_sample(master.path + "/bbs", STOP_SAMPLE_USERS, 2, 3), "");
  for (int round = 0; round < 15; ++round) {
    const int sig = kinds[round % 5];
    const bool pair = round % 3 == 0;
    const int delay_ms = int(random() % 2300);  // the run takes about 2.2 s
    SCOPED_TRACE(std::string(stop_name(sig)) + (pair ? " twice" : "") + " after " + str(delay_ms) +
                 " ms");
    TEMP_DIR dir;
    copy_tree(master.path + "/bbs", dir.path);
    const BBS bbs(dir.path);
    const RUN_FACTS facts(bbs);
    CHILD glimra = start_glimra(bbs, "0.15");  // about 9 ms a user
    settle(&glimra, delay_ms / 1000.0);
    kill(glimra.pid, sig);
    if (pair) {
      settle(&glimra, 0.002);
      kill(glimra.pid, sig);
    }
    finish(glimra, 60);
    // A signal that came before the program had set its handlers (a delay of
    // a few ms on a busy machine) ends it by itself, before anything is touched.
    if (glimra.signal == sig && glimra.err.empty()) {
      EXPECT_EQ(snapshot(bbs).users, facts.before.users);
      EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT"));
      continue;
    }
    EXPECT_EQ(glimra.signal, 0) << "killed by signal " << glimra.signal;
    // A signal after the last stop point lets the run go through.
    if (glimra.exit_code == 0) {
      FAULTS faults;
      check_complete_run(facts, snapshot(bbs), INCREMENTS(), faults);
      EXPECT_TRUE(faults.empty()) << faults.str();
      continue;
    }
    EXPECT_EQ(glimra.exit_code, 128 + sig) << glimra.out << glimra.err;
    EXPECT_NE(glimra.err.find(std::string("glimra: stopped by ") + stop_name(sig)),
              std::string::npos)
        << glimra.err;
    // Stopped before any user was changed (before the pass, or in the walk
    // that chooses the users), no report is left.
    const bool before_the_pass =
        glimra.err.find(std::string("stopped by ") + stop_name(sig) + " before") !=
            std::string::npos ||
        glimra.err.find("before any user was changed") != std::string::npos;
    expect_nobody_half_done(facts, bbs, !before_the_pass);
  }
}

}  // namespace
