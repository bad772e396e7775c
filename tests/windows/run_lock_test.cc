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

// A second glimra.exe from another directory on the same BBS, while the
// first waits in its pass for a record a Linux node holds: refused, with a
// line naming the first; once the first has ended, the second goes through.
TEST(WindowsRunLock, SecondRunOnTheSameBbsIsRefused) {
  const std::string missing = wine::missing_tools();
  if (!missing.empty()) GTEST_SKIP() << missing;
  wine::WINE_PREFIX prefix;
  ASSERT_EQ(prefix.failure, "");
  TEMP_DIR work;
  ASSERT_EQ(make_sample(work.path, 40, 1, 11), "");
  BBS bbs(work.path);
  // The text file there before the run, so that the node can hold part of it.
  const std::string text = bbs.txt(read_settings(bbs).conference);
  if (!file_present(text)) write_file(text, "");
  const RUN_FACTS facts(bbs);
  ASSERT_GE(facts.anniversary.size(), 2u);
  const std::string second_dir = work.path + "/GLIMRA2";
  make_dirs(second_dir);
  for (const char* name : {"GLIMRA.CFG", "GLIMRA.TXT"})
    write_file(second_dir + "/" + name, read_file(bbs.glimra + "/" + name));
  // The node holds where the second user's message text goes, so the first
  // run stays in its pass (a held user record would hold up the walk that
  // chooses the users, before the first is raised).
  const int c = facts.settings.conference;
  const long end = long(facts.before.txt.count(c) ? facts.before.txt.at(c).size() : 0);
  const long after_first = end + long(facts.body.size()) + 1;
  CHILD node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", "MWORK/" + BBS::name_of(c, "TXT"),
                      "1", str(after_first + 1), "600000"},
                     {});
  ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;

  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = prefix.env();
  options.env["GLIMRA_DRIVE_C"] = wine::z_path(work.path);
  options.env["GLIMRA_PAUSE_SCALE"] = "0";
  CHILD first = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
  const int first_user = *facts.anniversary.begin();
  for (const double end = now_seconds() + 120; now_seconds() < end;) {
    if (snapshot(bbs).user_list()[size_t(first_user - 1)].level == facts.settings.new_level) break;
    pump(first, 50);
  }
  ASSERT_EQ(snapshot(bbs).user_list()[size_t(first_user - 1)].level, facts.settings.new_level)
      << first.out << first.err;

  options.cwd = second_dir;
  CHILD second = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
  finish(second, 120);
  ASSERT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first run ended too soon";
  EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
  const size_t line = second.err.find("glimra: another glimra started in ");
  ASSERT_NE(line, std::string::npos) << second.err;
  const std::string rest = second.err.substr(line, second.err.find('\n', line) - line);
  EXPECT_NE(rest.find("GLIMRA (process "), std::string::npos) << rest;
  EXPECT_NE(rest.find(") is running on the BBS in "), std::string::npos) << rest;
  EXPECT_FALSE(file_present(second_dir + "/GLIMRA.DAT"));

  kill(node.pid, SIGKILL);
  finish(node, 10);
  finish(first, 120);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  CHILD again = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
  finish(again, 120);
  // The first did the month: the second finds every user done and posts nobody twice.
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  std::map<std::string, int> messaged = glimra_messages(facts, snapshot(bbs));
  for (int u : facts.anniversary) EXPECT_EQ(messaged[facts.users[size_t(u - 1)].name], 1) << u;
}

}  // namespace
