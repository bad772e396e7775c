// glimra.exe stopped with Ctrl+C on wine's console: twice while a Linux node
// holds the end of the message text where the second user's message goes
// (the wait is cut short, the users of the batch without a message are put
// back, the first stays raised and messaged, both reports list him, exit 130), and at random moments of a run.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "stress/stop_checks.h"
#include "windows/wine_support.h"

namespace {

using namespace stress;

const char* const TMUX = "/usr/bin/tmux";

class WindowsStop : public wine::WINE_SUITE {
 protected:
  std::string socket;
  HELD_BBS held;

  static void SetUpTestSuite() {
    WINE_SUITE::SetUpTestSuite();
    if (missing.empty() && !file_present(TMUX)) missing = "tmux is not installed";
  }
  void SetUp() override {
    WINE_SUITE::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(held.sample.made, "");
    socket = held.sample.dir / "tmux.sock";
  }
  void TearDown() override {
    held.let_go();
    if (!socket.empty()) end_pane();
  }
  void end_pane() { (void)run_program({TMUX, "-S", socket, "kill-server"}, held.sample.dir.path, {}, 30); }
  RUN_RESULT tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TMUX, "-u", "-S", socket};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, held.sample.dir.path, {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}, 30);
  }
  std::string pane() { return tmux({"capture-pane", "-p", "-J", "-S", "-100", "-t", "0"}).out; }
  // glimra.exe in an 80x25 pane; its exit code follows as "EXIT=N". The
  // shell outlives a Ctrl+C that comes after glimra.exe has ended.
  void start(const char* pause_scale) {
    std::string command = "trap : INT; env TERM=dumb LC_ALL=C.UTF-8 GLIMRA_PAUSE_SCALE=" +
                          std::string(pause_scale) + " GLIMRA_DRIVE_C='" +
                          wine::z_path(held.sample.dir.path) + "'";
    for (const auto& [name, value] : prefix->env()) command += " " + name + "='" + value + "'";
    command += " " + std::string(wine::WINE) + " " + wine::windows_bin("glimra.exe") +
               "; echo EXIT=$?; while :; do sleep 1; done";
    // A server just told to end may still be going ("server exited
    // unexpectedly"): the new session is asked for again a few times.
    RUN_RESULT started;
    for (int attempt = 0; attempt < 10; ++attempt) {
      started = tmux({"new-session", "-d", "-x", "80", "-y", "25", "-c", held.sample.bbs.glimra,
                      command});
      if (started.exit_code == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_EQ(started.exit_code, 0) << started.err;
  }
  // The pane once `word` shows, or after `seconds`.
  std::string pane_when(const std::string& word, int seconds) {
    std::string text;
    for (int i = 0; i < seconds * 10 && (text = pane()).find(word) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return text;
  }
};

TEST_F(WindowsStop, TwoCtrlCDuringANodesHoldLeaveNobodyHalfDone) {
  ASSERT_TRUE(held.hold(HOLD::next_text)) << held.node.err;
  start("0");
  // The batch raised and its first text in: the second waits for the node.
  ASSERT_TRUE(wait_for_held_text(held, nullptr)) << pane();
  settle(nullptr, 1.5);
  ASSERT_EQ(pane().find("EXIT="), std::string::npos) << "the run did not wait for the node";
  ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
  settle(nullptr, 0.3);
  ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
  const std::string text = pane_when("EXIT=", 60);
  EXPECT_NE(text.find("EXIT=130"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped by SIGINT after "), std::string::npos) << text;
  // The first user messaged; every other user of the batch put back.
  EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, true), std::set<int>{held.first});
}

// Ctrl+C, once or twice in quick succession, at a random moment of a run
// with its pauses: whatever it meets, nobody is left half done. The seed is
// printed, so a failing moment can be found again.
TEST_F(WindowsStop, CtrlCAtRandomMomentsLeavesNobodyHalfDone) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + str(long(seed)));
  std::mt19937 random(seed);
  const std::string master = held.sample.dir / "master";
  make_dirs(master);
  for (const char* part : {"/TRIBBS", "/GLIMRA"}) copy_tree(held.sample.dir.path + part, master + part);
  for (int round = 0; round < 4; ++round) {
    const int delay_ms = int(random() % 3000);
    const bool twice = round % 2 == 1;
    SCOPED_TRACE("round " + str(round) + ", Ctrl+C " + (twice ? "twice " : "") + "after " +
                 str(delay_ms) + " ms");
    for (const char* part : {"/TRIBBS", "/GLIMRA"}) {
      std::filesystem::remove_all(held.sample.dir.path + part);
      copy_tree(master + part, held.sample.dir.path + part);
    }
    const RUN_FACTS facts(held.sample.bbs);
    end_pane();
    start("0.3");
    // Counted from the banner: wine's own start-up takes its time first.
    ASSERT_NE(pane_when("Sysop Name", 120).find("Sysop Name"), std::string::npos) << pane();
    settle(nullptr, delay_ms / 1000.0);
    ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
    if (twice) {
      ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
    }
    const std::string text = pane_when("EXIT=", 120);
    if (text.find("EXIT=0") != std::string::npos) continue;  // after the last stop point
    EXPECT_NE(text.find("EXIT=130"), std::string::npos) << text;
    // Stopped before any user was changed (before the pass, or in the walk
    // that chooses the users), no report is left.
    expect_nobody_half_done(facts, held.sample.bbs,
                            text.find("stopped by SIGINT before") == std::string::npos &&
                                text.find("before any user was changed") == std::string::npos);
  }
}

}  // namespace
