// glimra.exe stopped twice with Ctrl+C on wine's console while a Linux node
// holds the end of the message text where the second user's message goes:
// the wait is cut short, that user is put back, the first stays raised and
// messaged, both reports list him, and the exit is 130.
#include <gtest/gtest.h>

#include <chrono>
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
    if (!socket.empty()) (void)run_program({TMUX, "-S", socket, "kill-server"}, held.sample.dir.path, {}, 30);
  }
  RUN_RESULT tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TMUX, "-u", "-S", socket};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, held.sample.dir.path, {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}, 30);
  }
  std::string pane() { return tmux({"capture-pane", "-p", "-J", "-S", "-100", "-t", "0"}).out; }
};

TEST_F(WindowsStop, TwoCtrlCDuringANodesHoldLeaveNobodyHalfDone) {
  ASSERT_TRUE(held.hold(HOLD::next_text)) << held.node.err;
  // The shell outlives a Ctrl+C that comes after glimra.exe has ended.
  std::string command = "trap : INT; env TERM=dumb LC_ALL=C.UTF-8 GLIMRA_PAUSE_SCALE=0 GLIMRA_DRIVE_C='" +
                        wine::z_path(held.sample.dir.path) + "'";
  for (const auto& [name, value] : prefix->env()) command += " " + name + "='" + value + "'";
  command += " " + std::string(wine::WINE) + " " + wine::windows_bin("glimra.exe") +
             "; echo EXIT=$?; while :; do sleep 1; done";
  RUN_RESULT started = tmux({"new-session", "-d", "-x", "80", "-y", "25", "-c",
                             held.sample.bbs.glimra, command});
  ASSERT_EQ(started.exit_code, 0) << started.err;
  ASSERT_TRUE(wait_for_user_done(held, held.first, nullptr)) << pane();
  settle(nullptr, 1.5);
  ASSERT_EQ(pane().find("EXIT="), std::string::npos) << "the run did not wait for the node";
  ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
  settle(nullptr, 0.3);
  ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
  std::string text;
  for (int i = 0; i < 600 && (text = pane()).find("EXIT=") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(text.find("EXIT=130"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped by SIGINT after " + str(held.second - 1)), std::string::npos) << text;
  EXPECT_EQ(expect_nobody_half_done(held.facts, held.sample.bbs, true), std::set<int>{held.first});
}

}  // namespace
