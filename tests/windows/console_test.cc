// glimra.exe on a console: wine's console in a tmux pane. The screen comes
// as lines with the DOS glyphs (TERM=dumb: wine's console does not follow
// every cursor sequence), and Ctrl+C is the clean stop of SIGINT, exit 130.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "windows/wine_support.h"

namespace {

using namespace wine;

const char* const TMUX = "/usr/bin/tmux";

class WindowsConsole : public WINE_SUITE {
 protected:
  TEMP_DIR root;
  std::string socket;

  static void SetUpTestSuite() {
    WINE_SUITE::SetUpTestSuite();
    if (missing.empty() && !file_present(TMUX)) missing = "tmux is not installed";
  }
  void SetUp() override {
    WINE_SUITE::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    socket = root / "tmux.sock";
    RUN_RESULT made = run_program({GLIMRA_BBS_BIN, "init", root.path}, root.path, {{"GLIMRA_DRIVE_C", root.path}}, 60);
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  void TearDown() override {
    if (!socket.empty()) (void)run_program({TMUX, "-S", socket, "kill-server"}, root.path, {}, 30);
  }
  RUN_RESULT tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TMUX, "-u", "-S", socket};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, root.path, {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}, 30);
  }
  // glimra.exe in an 80x25 pane; its exit code follows as "EXIT=N".
  void start(const char* pause_scale) {
    std::string command = "env TERM=dumb LC_ALL=C.UTF-8 GLIMRA_PAUSE_SCALE=" + std::string(pause_scale) +
                          " GLIMRA_DRIVE_C='" + z_path(root.path) + "'";
    for (const auto& [name, value] : prefix->env()) command += " " + name + "='" + value + "'";
    command += " " + std::string(WINE) + " " + windows_bin("glimra.exe") + "; echo EXIT=$?; sleep 60";
    RUN_RESULT r = tmux({"new-session", "-d", "-x", "80", "-y", "25", "-c", root / "GLIMRA", command});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // The pane's text once `word` shows, or after `seconds`.
  std::string pane_when(const std::string& word, int seconds) {
    std::string text;
    for (int i = 0; i < seconds * 10; ++i) {
      text = tmux({"capture-pane", "-p", "-J", "-S", "-100", "-t", "0"}).out;
      if (text.find(word) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return text;
  }
};

TEST_F(WindowsConsole, ScreenComesAsLinesWithTheDosGlyphs) {
  start("0");
  const std::string text = pane_when("EXIT=", 120);
  EXPECT_NE(text.find("EXIT=0"), std::string::npos) << text;
  EXPECT_NE(text.find("Sysop Name: Joe Sysop"), std::string::npos) << text;
  std::string shade;
  for (int i = 0; i < 78; ++i) shade += "\xe2\x96\x93";  // U+2593, CP437 byte 0xB2, as on Linux
  EXPECT_NE(text.find(shade), std::string::npos) << text;
  EXPECT_NE(text.find("Now Returning To: Unnamed BBS"), std::string::npos) << text;
}

TEST_F(WindowsConsole, CtrlCStopsCleanlyWith130) {
  start("1");
  ASSERT_NE(pane_when("Working", 120).find("Working"), std::string::npos);
  ASSERT_EQ(tmux({"send-keys", "-t", "0", "C-c"}).exit_code, 0);
  const std::string text = pane_when("EXIT=", 120);
  EXPECT_NE(text.find("EXIT=130"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped by SIGINT"), std::string::npos) << text;
}

}  // namespace
