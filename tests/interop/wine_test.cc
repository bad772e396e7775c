// glimra against a Windows program under wine that locks records with
// LockFile: wineserver turns the program's locks into POSIX record locks, so
// each keeps the other out of a record, and both changes end up in the files.
#include <filesystem>

#include "interop/interop_support.h"
#include "windows/wine_support.h"

namespace {

using namespace interop;

using wine::WINE;
using wine::WINESERVER;
const char* const MINGW_GCC = "/usr/bin/x86_64-w64-mingw32-gcc";

// One wine prefix and one build of the node for all cases: a prefix's first
// start copies some hundred megabytes and takes seconds.
class WineProgram : public ::testing::TestWithParam<bool> {
 protected:
  static inline wine::WINE_PREFIX* prefix = nullptr;
  static inline std::string setup_failure, missing;

  static std::map<std::string, std::string> wine_env() { return prefix->env(); }

  // The node under wine, in the scene's TRIBBS directory.
  static NODE_PROGRAM wine_node(const SCENE& scene) {
    NODE_PROGRAM node;
    node.argv = {WINE, prefix->home.path + "/win_node.exe"};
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
    prefix = new wine::WINE_PREFIX;
    setup_failure = prefix->failure;
    if (!setup_failure.empty()) return;
    RUN_RESULT cc = run_program({MINGW_GCC, "-O2", "-Wall", "-Wextra", "-Werror", "-o",
                                 prefix->home.path + "/win_node.exe",
                                 std::string(GLIMRA_SOURCE_DIR) + "/tests/interop/win_node.c"},
                                prefix->home.path, {}, 120);
    if (cc.exit_code != 0) setup_failure = "win_node.c did not build: " + cc.err;
  }

  static void TearDownTestSuite() {
    delete prefix;
    prefix = nullptr;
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
