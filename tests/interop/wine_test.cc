// glimra against a Windows program under wine that locks records with
// LockFile: wineserver turns the program's locks into POSIX record locks, so
// each keeps the other out of a record, and both changes end up in the files.
#include <filesystem>

#include "interop/interop_support.h"

namespace {

using namespace interop;

const char* const WINE = "/usr/bin/wine";
const char* const WINESERVER = "/usr/bin/wineserver";
const char* const MINGW_GCC = "/usr/bin/x86_64-w64-mingw32-gcc";

// One wine prefix and one build of the node for all cases: a prefix's first
// start copies some hundred megabytes and takes seconds.
class WineProgram : public ::testing::TestWithParam<bool> {
 protected:
  static inline TEMP_DIR* home = nullptr;
  static inline std::string setup_failure, missing;

  static std::map<std::string, std::string> wine_env() {
    return {{"HOME", home->path},
            {"WINEPREFIX", home->path + "/prefix"},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}};  // no offer to fetch Mono or Gecko
  }

  // The node under wine, in the scene's TRIBBS directory.
  static NODE_PROGRAM wine_node(const SCENE& scene) {
    NODE_PROGRAM node;
    node.argv = {WINE, home->path + "/win_node.exe"};
    node.cwd = scene.bbs.tribbs;
    node.env = wine_env();
    node.host_path_prefix = "Z:";
    return node;
  }

  static void SetUpTestSuite() {
    for (const char* tool : {WINE, WINESERVER, MINGW_GCC, "/usr/bin/strace"})
      if (!file_present(tool)) {
        missing = std::string(tool) + " is not installed (Debian packages wine, wine64, "
                                      "gcc-mingw-w64-x86-64, strace)";
        return;
      }
    home = new TEMP_DIR;
    RUN_RESULT cc = run_program({MINGW_GCC, "-O2", "-Wall", "-Wextra", "-Werror", "-o",
                                 home->path + "/win_node.exe",
                                 std::string(GLIMRA_SOURCE_DIR) + "/tests/interop/win_node.c"},
                                home->path, {}, 120);
    if (cc.exit_code != 0) {
      setup_failure = "win_node.c did not build: " + cc.err;
      return;
    }
    // On a busy machine wineboot now and then gives up half-way ("could not
    // load kernel32.dll"): the prefix is made again from nothing, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
      RUN_RESULT boot = run_program({WINE, "wineboot", "--init"}, home->path, wine_env(), 300);
      if (boot.exit_code == 0) {
        setup_failure.clear();
        return;
      }
      setup_failure = "wineboot --init: exit " + std::to_string(boot.exit_code) + ": " + boot.err;
      (void)run_program({WINESERVER, "-k"}, home->path, wine_env(), 60);
      (void)run_program({WINESERVER, "-w"}, home->path, wine_env(), 60);
      std::error_code ignored;
      std::filesystem::remove_all(wine_env().at("WINEPREFIX"), ignored);
    }
  }

  static void TearDownTestSuite() {
    if (home == nullptr) return;
    // The prefix's own server, which outlives its programs for a while.
    (void)run_program({WINESERVER, "-k"}, home->path, wine_env(), 60);
    (void)run_program({WINESERVER, "-w"}, home->path, wine_env(), 60);
    delete home;
    home = nullptr;
  }
};

TEST_P(WineProgram, NodeAndGlimraKeepEachOtherOut) {
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_EQ(setup_failure, "");
  SCENE scene;
  const std::string made = scene.make();
  ASSERT_EQ(made, "");
  const NODE_PROGRAM node = wine_node(scene);
  const bool node_first = GetParam();
  const OUTCOME outcome = node_first ? node_holds(scene, node) : glimra_holds(scene, node);
  EXPECT_TRUE(outcome.run.empty()) << outcome.run.str();
  EXPECT_TRUE(outcome.state.empty()) << outcome.state.str();
}

// glimra.exe, the Windows build, under the same wine: its LockFileEx and the
// node's LockFile meet in wineserver, and reach the host as POSIX locks.
TEST_P(WineProgram, NodeAndWindowsGlimraKeepEachOtherOut) {
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string exe = std::string(GLIMRA_WINDOWS_BUILD_DIR) + "/glimra.exe";
  if (!file_present(exe)) GTEST_SKIP() << exe << " is not built (make windows-test)";
  ASSERT_EQ(setup_failure, "");
  SCENE scene;
  const std::string made = scene.make();
  ASSERT_EQ(made, "");
  const NODE_PROGRAM node = wine_node(scene);
  GLIMRA_PROGRAM glimra;
  glimra.argv = {WINE, exe};
  glimra.env = wine_env();
  glimra.host_path_prefix = "Z:";
  glimra.backslashes = true;
  glimra.strace_options = {"-f"};  // wine's threads make the writes
  const bool node_first = GetParam();
  const OUTCOME outcome =
      node_first ? node_holds(scene, node, glimra) : glimra_holds(scene, node, true, glimra);
  EXPECT_TRUE(outcome.run.empty()) << outcome.run.str();
  EXPECT_TRUE(outcome.state.empty()) << outcome.state.str();
}

INSTANTIATE_TEST_SUITE_P(Directions, WineProgram, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "node_holds" : "glimra_holds");
});

}  // namespace
