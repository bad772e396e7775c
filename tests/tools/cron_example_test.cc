// The README's crontab line, run exactly as written, the way cron runs it:
// the command after the five time fields given to sh -c, in cron's bare
// environment (PATH=/usr/bin:/bin, HOME, LOGNAME, SHELL; no TERM), on a BBS
// and a Glimra directory where the example puts them. The example's own
// paths (/srv/bbs, /usr/local/bin) are those of a private mount namespace,
// bound to this test's temporary directory, so nothing outside it is touched.
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "bbs_files.h"
#include "examples.h"
#include "support/support.h"

namespace {

// The command cron hands to the shell: the line without its schedule.
std::string cron_command(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::string command;
  std::getline(fields, command);
  return command.substr(command.find_first_not_of(' '));
}

TEST(CronExample, TheReadmesLineRunsAsWritten) {
  const std::string block = fenced_block(source_file("README.md"), "crontab");
  ASSERT_NE(block, "") << "README.md has no ```crontab block";
  const std::string line = block.substr(0, block.find('\n'));
  // glimra(1) gives the same line.
  EXPECT_EQ(roff_block(source_file("docs/glimra.1"), "crontab"), line + "\n");
  const std::string command = cron_command(line);

  // A private mount namespace: as root, or as a user namespace's root.
  const bool root = geteuid() == 0;
  std::vector<std::string> unshare = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
  if (!root) unshare.insert(unshare.begin() + 1, "--map-root-user");
  std::vector<std::string> probe = unshare;
  probe.push_back("/bin/true");
  if (!file_present("/usr/bin/unshare") || run_program(probe, "", {}).exit_code != 0)
    GTEST_SKIP() << "no private mount namespace here (unshare --mount refused), so the example's "
                    "/srv and /usr/local/bin cannot be stood in for";
  if (!file_present("/srv") || !file_present("/usr/local/bin"))
    GTEST_SKIP() << "this host has no /srv or /usr/local/bin to stand in for";

  TEMP_DIR temp;
  const std::string srv = temp / "srv", bin = temp / "usr-local/bin", home = temp / "home";
  make_dirs(home);
  RUN_RESULT install = run_program({"/usr/bin/env", "cmake", "--install", GLIMRA_BUILD_DIR,
                                    "--component", "Unspecified", "--prefix", temp / "usr-local"},
                                   "", {});
  ASSERT_EQ(install.exit_code, 0) << install.err;
  // The BBS as `glimra-bbs init /srv/bbs` lays it out, seen as drive C:.
  make_dirs(srv + "/bbs");
  RUN_RESULT init = run_program({GLIMRA_BBS_BIN, "init", srv + "/bbs"}, "",
                                {{"GLIMRA_DRIVE_C", srv + "/bbs"}, {"GLIMRA_SYSOP", "Ann Operator"}});
  ASSERT_EQ(init.exit_code, 0) << init.err;

  std::vector<std::string> argv = unshare;
  argv.insert(argv.end(),
              {"/bin/sh", "-c",
               "mount --bind \"$1\" /srv && mount --bind \"$2\" /usr/local/bin && cd / && "
               "exec env -i PATH=/usr/bin:/bin HOME=\"$3\" LOGNAME=root SHELL=/bin/sh "
               "/bin/sh -c \"$4\"",
               "sh", srv, bin, home, command});
  RUN_RESULT run = run_program(argv, "", {});
  const std::string log = read_file(srv + "/bbs/GLIMRA/glimra.log");
  ASSERT_EQ(run.exit_code, 0) << run.err << log;
  EXPECT_NE(log.find("Sysop Name: Ann Operator"), std::string::npos) << log;
  EXPECT_NE(log.find("  BBS Name: Night Owl BBS"), std::string::npos) << log;
  EXPECT_NE(log.find("Now Returning To: Night Owl BBS"), std::string::npos) << log;
  EXPECT_TRUE(file_present(srv + "/bbs/GLIMRA/GLIMRA.DAT"));
  // Dated: the run's part of the log begins with the date and ends with its
  // summary line.
  char year[8];
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  std::strftime(year, sizeof year, "%Y", &local);
  const std::string first = log.substr(0, log.find('\n'));
  EXPECT_NE(first.find(year), std::string::npos) << log;
  EXPECT_EQ(first.find("Glimra"), std::string::npos) << log;
  const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
  EXPECT_EQ(last.rfind(std::string("glimra: ") + year + "-", 0), 0u) << log;
  // The messages went out from the sysop the line names.
  const std::string headers = read_file(srv + "/bbs/TRIBBS/MWORK/M0001.HDR");
  EXPECT_NE(headers.find("Ann Operator"), std::string::npos);
  EXPECT_FALSE(file_present("/srv/bbs/GLIMRA/glimra.log")) << "the run wrote under the real /srv";
}

}  // namespace
