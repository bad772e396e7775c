// Stops while a node holds what the user in hand needs, in pairs and at
// random times: only SIGKILL may cut a posting. After every stop nobody is
// raised without his message (nor messaged without his raise and counts),
// both reports list exactly the users raised, the cause line names the
// signal, and the exit code is 128 + the first signal's number.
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
};

// A node holding a user's record holds up the walk that chooses the month's
// users, before anyone is changed: the stop then leaves the month open.
std::string expected_line(const HELD_BBS& held, const HOLD_CASE& c) {
  if (c.hold == HOLD::next_record)
    return std::string("glimra: stopped by ") + stop_name(c.signals[0]) + " after 0 of " +
           str(STOP_SAMPLE_USERS) + " users, before any user was changed";
  const std::string head = std::string("glimra: stopped by ") + stop_name(c.signals[0]) +
                           " after " + str(held.second - 1) + " of " + str(STOP_SAMPLE_USERS) + " users";
  return head + ", during the next user's message: " + held.facts.users[size_t(held.second - 1)].name +
         " (user " + str(held.second) + ") was put back to level ";
}

class HeldByANode : public ::testing::TestWithParam<HOLD_CASE> {};

TEST_P(HeldByANode, AStopCutsTheWaitAndLeavesNobodyHalfDone) {
  const HOLD_CASE& c = GetParam();
  HELD_BBS held;
  ASSERT_EQ(held.sample.made, "");
  ASSERT_TRUE(held.hold(c.hold)) << held.node.err;
  CHILD glimra = start_glimra(held.sample.bbs, "0");
  const bool in_walk = c.hold == HOLD::next_record;
  if (!in_walk) {
    ASSERT_TRUE(wait_for_user_done(held, held.first, &glimra)) << glimra.out;
  }
  settle(&glimra, 1.5);
  ASSERT_EQ(waitpid(glimra.pid, nullptr, WNOHANG), 0) << "the run did not wait for the node";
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
  if (in_walk) {
    EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, false), std::set<int>{});
    EXPECT_FALSE(file_present(held.sample.bbs.glimra + "/GLIMRA.DAT")) << "the month left open";
    return;
  }
  EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, true), std::set<int>{held.first});
  EXPECT_EQ(read_file(held.sample.bbs.glimra + "/GLIMRA.DAT"), str(held.facts.calendar.month));
}

INSTANTIATE_TEST_SUITE_P(Stops, HeldByANode, ::testing::ValuesIn(hold_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once his header is in, the user's message stands: a stop that cuts the
// wait for his waiting count (a node holds his USERS.SPM record) ends the
// run with him raised and messaged, and the line says a count may be
// missing, for whom.
TEST(HeldByANode, AStopAfterTheHeaderLeavesTheMessageAndSaysSo) {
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
  ASSERT_TRUE(wait_for_user_done(held, held.second, &glimra)) << glimra.out;
  settle(&glimra, 1.5);
  ASSERT_EQ(waitpid(glimra.pid, nullptr, WNOHANG), 0) << "the run did not wait for the node";
  kill(glimra.pid, SIGTERM);
  finish(glimra, 120);
  held.let_go();

  EXPECT_EQ(glimra.exit_code, 128 + SIGTERM) << glimra.err;
  const std::string& name = held.facts.users[size_t(held.second - 1)].name;
  EXPECT_NE(glimra.err.find("glimra: stopped by SIGTERM after " + str(held.second - 1) + " of " +
                            str(STOP_SAMPLE_USERS) + " users, during the next user's message: " +
                            name + " (user " + str(held.second) +
                            ") was raised and sent the message, but it was not counted in: "),
            std::string::npos)
      << glimra.err;
  const SNAPSHOT after = snapshot(held.sample.bbs);
  EXPECT_EQ(raised_users(held.facts, after), (std::set<int>{held.first, held.second}));
  EXPECT_EQ(glimra_messages(held.facts, after)[name], 1);
  EXPECT_EQ(after.waiting(spm), held.facts.before.waiting(spm)) << "the node held it throughout";
  EXPECT_EQ(listed_users(held.facts, held.sample.bbs), (std::set<int>{held.first, held.second}));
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
      ASSERT_TRUE(wait_for_user_done(held, held.first, nullptr));
      settle(nullptr, 1.5);
      tmux.tmux({"send-keys", "-t", "glimra", "C-c"});
      settle(nullptr, 0.1);
      tmux.tmux({"send-keys", "-t", "glimra", "C-c"});
      ASSERT_TRUE(tmux.wait_for_end(output, status));
      // (A second Ctrl+C that came after the end may have scrolled the pane.)
      EXPECT_NE(output.find("Stopped by SIGINT after " + str(held.second - 1) + " of "),
                std::string::npos)
          << output;
    } else {
      CHILD glimra = spawn({"/bin/sh", "-c", command}, {});
      ASSERT_TRUE(wait_for_user_done(held, held.first, &glimra));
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
