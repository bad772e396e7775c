// Stops while a node holds what the user in hand needs, in pairs and at
// random times: only SIGKILL may cut a posting. After every stop nobody is
// raised without his message (nor messaged without his raise and counts),
// both reports list exactly the users raised, the cause line names the
// signal, and the exit code is 128 + the first signal's number.
#include <gtest/gtest.h>

#include <random>

#include "e2e/tmux_support.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr int USERS = 120;

const char* stop_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGALRM: return "SIGALRM";
    default: return "?";
  }
}

struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made = make_sample(dir.path, USERS, 2, 3);
};

// The conference's message text as an empty file, for a node to lock in
// before the first message makes it (the run's first open finds it so).
struct TEXT_SAMPLE : SAMPLE {
  bool made_text = [this] {
    const std::string text = bbs.txt(read_settings(bbs).conference);
    if (!file_present(text)) write_file(text, "");
    return true;
  }();
};

// The users raised, as the files show them.
std::set<int> raised_users(const RUN_FACTS& facts, const SNAPSHOT& after) {
  std::set<int> raised;
  const std::vector<USER> now = after.user_list();
  for (int u : facts.anniversary)
    if (now[size_t(u - 1)].level == facts.settings.new_level) raised.insert(u);
  return raised;
}

// What every stopped run must leave, whenever the stop came: each user
// raised has his level date, one message and his waiting count; everyone
// else is as before; the BBS's total and the sender's count add up; the
// reports list the raised users and no one else. The raised users.
std::set<int> expect_nobody_half_done(const RUN_FACTS& facts, const BBS& bbs, bool reports_done) {
  const SNAPSHOT after = snapshot(bbs);
  FAULTS faults;
  check_record_files(facts.before, after, faults);
  check_message_files(after, faults, true);
  EXPECT_TRUE(faults.empty()) << faults.str();
  if (!faults.empty()) return {};

  const std::set<int> raised = raised_users(facts, after);
  const std::vector<USER> now = after.user_list();
  std::map<std::string, int> messaged = glimra_messages(facts, after);
  const int conference = facts.settings.conference;
  for (const USER& u : facts.users) {
    const USER& a = now[size_t(u.number - 1)];
    const bool is_raised = raised.count(u.number) != 0;
    const std::string who = "user " + str(u.number) + " (" + u.name + ")";
    EXPECT_EQ(a.level_date, is_raised ? facts.calendar.next_month_date : u.level_date) << who;
    if (!is_raised) {
      EXPECT_EQ(a.level, u.level) << who;
    }
    EXPECT_EQ(messaged[u.name], is_raised ? 1 : 0) << who << " raised " << is_raised;
    const long spm = facts.spm_record(u.number, conference);
    EXPECT_EQ(after.waiting(spm), facts.before.waiting(spm) + (is_raised ? 1 : 0)) << who;
  }
  EXPECT_EQ(after.messages_posted(), facts.before.messages_posted() + int(raised.size()));
  if (facts.sysop_number != 0) {
    EXPECT_EQ(now[size_t(facts.sysop_number - 1)].posted,
              facts.users[size_t(facts.sysop_number - 1)].posted + raised.size());
  }
  if (!reports_done) return raised;

  EXPECT_EQ(listed_users(facts, bbs), raised);
  const std::string display = read_file(bbs.glimra + "/ANNIV.BBS");
  EXPECT_NE(display.find("@PAUSE@"), std::string::npos) << "no footer:\n" << display;
  size_t display_rows = 0;
  for (int u : raised)
    if (display.find(facts.users[size_t(u - 1)].name) != std::string::npos) ++display_rows;
  EXPECT_EQ(display_rows, raised.size()) << display;
  bool plain_found = false;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra)) {
    const std::string name = entry.path().filename().string();
    if (name.find('.') != name.size() - 3 || !isdigit(name.back())) continue;
    plain_found = true;
    EXPECT_NE(read_file(entry.path().string())
                  .find("T O T A L  A N N I V E R S A R Y S  !  --->   " + str(long(raised.size()))),
              std::string::npos)
        << name;
  }
  EXPECT_TRUE(plain_found);
  return raised;
}

// What the node holds while the signals come.
enum class HOLD {
  next_text,    // the end of the message text where the second user's text goes
  next_record,  // the second anniversary user's record, before he is in hand
};

struct HOLD_CASE {
  const char* name;
  HOLD hold;
  std::vector<int> signals;  // 0.5 s apart
};

const HOLD_CASE hold_cases[] = {
    {"text_sigterm", HOLD::next_text, {SIGTERM}},
    {"text_two_sigterms", HOLD::next_text, {SIGTERM, SIGTERM}},
    {"text_sigquit", HOLD::next_text, {SIGQUIT}},
    {"text_sigalrm", HOLD::next_text, {SIGALRM}},
    {"text_sigint_then_sigquit", HOLD::next_text, {SIGINT, SIGQUIT, SIGALRM}},
    {"record_two_sigterms", HOLD::next_record, {SIGTERM, SIGTERM}},
    {"record_sighup_then_sigterm", HOLD::next_record, {SIGHUP, SIGTERM}},
};

struct HELD_BBS {
  TEXT_SAMPLE sample;
  RUN_FACTS facts{sample.bbs};
  int first = 0, second = 0;  // the first two anniversary users
  CHILD node;

  // The node holds what the second anniversary user will need.
  bool hold(HOLD what) {
    if (facts.anniversary.size() < 3) return false;
    first = *facts.anniversary.begin();
    second = *std::next(facts.anniversary.begin());
    const BBS& bbs = sample.bbs;
    if (what == HOLD::next_record) {
      node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", "MWORK/USERS.DAT", "1024",
                    str(second), "600000"},
                   {});
    } else {
      // The first text goes at the end as it is now; the byte after it is
      // the first of the second text.
      const int c = facts.settings.conference;
      const long end = long(facts.before.txt.count(c) ? facts.before.txt.at(c).size() : 0);
      const long after_first = end + long(facts.body.size()) + 1;
      node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", "MWORK/" + BBS::name_of(c, "TXT"),
                    "1", str(after_first + 1), "600000"},
                   {});
    }
    return wait_for_line(node, "held", 30);
  }

  void let_go() {
    if (node.pid <= 0) return;
    kill(node.pid, SIGKILL);
    finish(node, 10);
  }
};

// Waits (bounded) until `user` is raised and, for a text hold, messaged.
bool wait_for_user_done(const HELD_BBS& held, int user, CHILD* child) {
  const double end = now_seconds() + 60;
  while (now_seconds() < end) {
    const SNAPSHOT now = snapshot(held.sample.bbs);
    if (raised_users(held.facts, now).count(user) &&
        glimra_messages(held.facts, now)[held.facts.users[size_t(user - 1)].name] == 1)
      return true;
    if (child != nullptr) pump(*child, 10);
    else usleep(10 * 1000);
  }
  return false;
}

// Lets the run reach the node's hold and wait in it a while.
void settle(CHILD* child, double seconds) {
  for (const double until = now_seconds() + seconds; now_seconds() < until;) {
    if (child != nullptr) pump(*child, 50);
    else usleep(50 * 1000);
  }
}

std::string expected_line(const HELD_BBS& held, const HOLD_CASE& c) {
  const std::string head = std::string("glimra: stopped by ") + stop_name(c.signals[0]) +
                           " after " + str(held.second - 1) + " of " + str(USERS) + " users";
  if (c.hold == HOLD::next_record) return head + ": the 1 raised so far are in both reports";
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
  ASSERT_TRUE(wait_for_user_done(held, held.first, &glimra)) << glimra.out;
  settle(&glimra, 1.5);
  ASSERT_EQ(waitpid(glimra.pid, nullptr, WNOHANG), 0) << "the run did not wait for the node";
  for (size_t i = 0; i < c.signals.size(); ++i) {
    if (i > 0) settle(&glimra, 0.5);
    kill(glimra.pid, c.signals[i]);
  }
  finish(glimra, 120);
  // The run ended while the node still held on: the stop did not wait for it.
  EXPECT_EQ(waitpid(held.node.pid, nullptr, WNOHANG), 0) << "the node let go first";
  held.let_go();

  EXPECT_EQ(glimra.signal, 0) << "killed by signal " << glimra.signal;
  EXPECT_EQ(glimra.exit_code, 128 + c.signals[0]) << glimra.out << glimra.err;
  EXPECT_NE(glimra.err.find(expected_line(held, c)), std::string::npos) << glimra.err;
  EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, true), std::set<int>{held.first});
  EXPECT_EQ(read_file(held.sample.bbs.glimra + "/GLIMRA.DAT"), str(held.facts.calendar.month));
}

INSTANTIATE_TEST_SUITE_P(Stops, HeldByANode, ::testing::ValuesIn(hold_cases),
                         [](const auto& info) { return std::string(info.param.name); });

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
      const TERM_SCREEN screen = parse_capture(output);
      std::string row7;
      for (int column = 1; column <= 80; ++column) row7 += cell(screen, column, 7).glyph;
      EXPECT_EQ(row7.rfind("Working   Stopped by SIGINT after " + str(held.second - 1), 0), 0u)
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
  ASSERT_EQ(make_sample(master.path + "/bbs", USERS, 2, 3), "");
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
    // Stopped before the pass, the reports hold their headers alone.
    const bool before_the_pass =
        glimra.err.find(std::string("stopped by ") + stop_name(sig) + " before") != std::string::npos;
    expect_nobody_half_done(facts, bbs, !before_the_pass);
  }
}

}  // namespace
