// One glimra.exe at a time in a directory: a second one started while the
// first runs ends at once and says why; the lock goes with
// the process, so a run after a killed one goes through.
#include <gtest/gtest.h>

#include <csignal>

#include "stress/stress_support.h"
#include "windows/wine_support.h"

namespace {

using namespace stress;

TEST(WindowsRunLock, SecondRunInTheDirectoryIsRefused) {
  const std::string missing = wine::missing_tools();
  if (!missing.empty()) GTEST_SKIP() << missing;
  wine::WINE_PREFIX prefix;
  ASSERT_EQ(prefix.failure, "");
  TEMP_DIR work;
  ASSERT_EQ(make_sample(work.path, 40, 1, 11), "");
  BBS bbs(work.path);
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = prefix.env();
  options.env["GLIMRA_DRIVE_C"] = wine::z_path(work.path);
  options.env["GLIMRA_PAUSE_SCALE"] = "5";  // the first run takes its time
  CHILD first = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
  // Its marker is written once it holds the directory.
  const double end = now_seconds() + 120;
  while (!file_present(bbs.glimra + "/GLIMRA.DAT") && now_seconds() < end && pump(first, 20)) {
  }
  ASSERT_TRUE(file_present(bbs.glimra + "/GLIMRA.DAT")) << first.out << first.err;

  options.env["GLIMRA_PAUSE_SCALE"] = "0";
  CHILD second = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
  finish(second, 120);
  EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("another glimra is running"), std::string::npos) << second.err;

  kill(first.pid, SIGKILL);
  finish(first, 30);
  ASSERT_EQ(first.signal, SIGKILL);
  // The killed run left its lock behind with nothing: the next one runs.
  std::filesystem::remove(bbs.glimra + "/GLIMRA.DAT");
  CHILD third = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
  finish(third, 120);
  EXPECT_EQ(third.exit_code, 0) << third.out << third.err;
}

}  // namespace
