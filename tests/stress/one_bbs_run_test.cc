// One Glimra per BBS: while a run from one Glimra directory is in the pass, a
// start from a second Glimra directory on the same BBS, however it names the
// BBS (the same path, a symlink to it, another drive letter mapped to it), is
// refused with a line naming the first run, and changes nothing; once the
// first has ended, the second goes through.
#include <gtest/gtest.h>

#include <unistd.h>

#include "stress/stress_support.h"

namespace {

using namespace stress;

struct WAY {
  const char* name;
  const char* bbs_dir;  // line 1 of the second directory's GLIMRA.CFG
  bool drive_d;         // D: mapped to the same root as C:
  bool link;            // C:\LINKED is a symlink to the BBS main directory
};

const WAY ways[] = {
    {"same_path", "C:\\TRIBBS", false, false},
    {"symlink", "C:\\LINKED", false, true},
    {"other_drive", "D:\\TRIBBS", true, false},
};

class SecondGlimraOnOneBbs : public ::testing::TestWithParam<WAY> {};

TEST_P(SecondGlimraOnOneBbs, IsRefusedNamingTheFirst) {
  const WAY& way = GetParam();
  TEMP_DIR root;
  ASSERT_EQ(make_sample(root.path, 60, 2, 7), "");
  BBS bbs(root.path);
  RUN_FACTS facts(bbs);
  ASSERT_GE(facts.anniversary.size(), 2u);
  // The second Glimra directory: the same settings but line 1, and the text.
  const std::string second_dir = root.path + "/GLIMRA2";
  make_dirs(second_dir);
  std::string settings = read_file(bbs.glimra + "/GLIMRA.CFG");
  settings.replace(0, settings.find('\r'), way.bbs_dir);
  write_file(second_dir + "/GLIMRA.CFG", settings);
  write_file(second_dir + "/GLIMRA.TXT", read_file(bbs.glimra + "/GLIMRA.TXT"));
  if (way.link) {
    ASSERT_EQ(symlink((root.path + "/TRIBBS").c_str(), (root.path + "/LINKED").c_str()), 0);
  }

  // The first run waits in its pass for the second anniversary user's
  // record, which a node holds.
  const int held = *std::next(facts.anniversary.begin());
  CHILD node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", "MWORK/USERS.DAT", "1024",
                      str(held), "600000"},
                     {});
  ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;
  CHILD first = start_glimra(bbs, "0");
  for (const double end = now_seconds() + 30; now_seconds() < end;) {
    if (snapshot(bbs).user_list()[size_t(*facts.anniversary.begin() - 1)].level ==
        facts.settings.new_level)
      break;
    pump(first, 20);
  }
  // The first user's message and counts in, the run waits at the held record.
  for (const double until = now_seconds() + 1.5; now_seconds() < until;) pump(first, 50);
  const SNAPSHOT during = snapshot(bbs);

  SPAWN_OPTIONS options;
  options.cwd = second_dir;
  options.env = glimra_env(bbs);
  if (way.drive_d) options.env["GLIMRA_DRIVE_D"] = root.path;
  CHILD second = spawn({GLIMRA_BIN}, options);
  finish(second, 60);
  ASSERT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first run ended too soon";

  EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
  EXPECT_NE(second.out.find("Glimra is already running on this BBS: this start changed nothing."),
            std::string::npos)
      << second.out;
  EXPECT_NE(second.err.find("glimra: another glimra started in " + bbs.glimra + " (process " +
                            str(first.pid) + ") is running on the BBS in " + root.path +
                            "/TRIBBS"),
            std::string::npos)
      << second.err;
  // Nothing of the BBS changed by the second start, and its month left open.
  const SNAPSHOT after_second = snapshot(bbs);
  EXPECT_EQ(after_second.users, during.users);
  EXPECT_EQ(after_second.spm, during.spm);
  EXPECT_EQ(after_second.hdr, during.hdr);
  EXPECT_FALSE(file_present(second_dir + "/GLIMRA.DAT"));

  kill(first.pid, SIGTERM);
  finish(first, 60);
  kill(node.pid, SIGKILL);
  finish(node, 10);
  EXPECT_EQ(first.exit_code, 128 + SIGTERM) << first.err;

  // The first run's lock went with it: the second now does the rest.
  CHILD again = spawn({GLIMRA_BIN}, options);
  finish(again, 60);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  const std::vector<USER> now = snapshot(bbs).user_list();
  for (int u : facts.anniversary) EXPECT_EQ(now[size_t(u - 1)].level, facts.settings.new_level) << u;
}

INSTANTIATE_TEST_SUITE_P(Ways, SecondGlimraOnOneBbs, ::testing::ValuesIn(ways),
                         [](const auto& info) { return std::string(info.param.name); });

// The BBS main directory may be Glimra's own: the one process takes both
// locks without refusing itself.
TEST(OneBbsRun, GlimrasOwnDirectoryAsTheBbsMainDirectory) {
  TEMP_DIR root;
  ASSERT_EQ(make_sample(root.path, 30, 2, 8), "");
  BBS bbs(root.path);
  for (const char* name : {"GLIMRA.CFG", "GLIMRA.TXT"})
    write_file(bbs.tribbs + "/" + name, read_file(bbs.glimra + "/" + name));
  SPAWN_OPTIONS options;
  options.cwd = bbs.tribbs;
  options.env = glimra_env(bbs);
  CHILD run = spawn({GLIMRA_BIN}, options);
  finish(run, 60);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

}  // namespace
