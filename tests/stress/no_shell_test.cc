// glimra never starts a command interpreter, nor any other program: not to
// change drive or directory, not to move the display report (also across
// file systems, where a copy is made), not on the way out of a failed run.
#include <gtest/gtest.h>

#include "stress/stress_support.h"

namespace {

using namespace stress;

struct SHELL_CASE {
  const char* name;
  const char* prepare;  // what is done to the sample first
  int exit_code;
};

const SHELL_CASE cases[] = {
    {"whole_run", "", 0},
    {"display_on_another_file_system", "display_elsewhere", 0},
    {"already_processed", "marker", 1},
    {"data_file_missing", "no_mwork", 1},
};

// A directory of stand-ins for every interpreter and mover the program could
// reach by COMSPEC, SHELL or PATH; each one that runs writes its name down.
std::string fake_interpreters(const std::string& dir, const std::string& log) {
  make_dirs(dir);
  for (const char* name : {"sh", "bash", "dash", "cmd", "cmd.exe", "command.com", "COMMAND.COM",
                           "mv", "cp", "copy", "move", "cd", "env"}) {
    const std::string path = dir + "/" + name;
    write_file(path, "#!/bin/sh\necho " + std::string(name) + " \"$@\" >> '" + log + "'\n");
    chmod(path.c_str(), 0755);
  }
  return dir;
}

class NoShell : public ::testing::TestWithParam<SHELL_CASE> {
 protected:
  TEMP_DIR root;
  BBS bbs{root.path};
  std::string fakes = root / "fakes";
  std::string log = root / "ran.log";
  std::string elsewhere;

  void SetUp() override {
    ASSERT_EQ(make_sample(root.path, 60, 2, 9), "");
    const std::string prepare = GetParam().prepare;
    if (prepare == "marker") {
      write_file(bbs.glimra + "/GLIMRA.DAT", str(calendar_now().month));
    } else if (prepare == "no_mwork") {
      std::filesystem::remove_all(bbs.mwork);
    } else if (prepare == "display_elsewhere") {
      // /dev/shm is a file system of its own on most hosts: the move must copy.
      struct stat here, there;
      if (stat("/dev/shm", &there) != 0 || stat(root.path.c_str(), &here) != 0 ||
          here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to put DISPLAY on";
      char pattern[] = "/dev/shm/glimra-display-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      elsewhere = pattern;
      std::filesystem::remove_all(bbs.tribbs + "/DISPLAY");
      std::filesystem::create_directory_symlink(elsewhere, bbs.tribbs + "/DISPLAY");
    }
    fake_interpreters(fakes, log);
  }
  void TearDown() override {
    if (!elsewhere.empty()) std::filesystem::remove_all(elsewhere);
  }
  std::map<std::string, std::string> env() const {
    auto e = traced_env(bbs);
    e["PATH"] = fakes;
    e["COMSPEC"] = fakes + "/command.com";
    e["SHELL"] = fakes + "/sh";
    return e;
  }
  void expect_display_moved() const {
    if (GetParam().exit_code == 0) {
      EXPECT_TRUE(file_present(bbs.tribbs + "/DISPLAY/ANNIV.BBS"));
    }
  }
};

TEST_P(NoShell, NoProgramIsStartedSeenByPtrace) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = env();
  options.traced = true;
  CHILD glimra = spawn({GLIMRA_BIN}, options);
  TRACE_LOG trace;
  run_traced(glimra, -1, &trace);
  if (glimra.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
  EXPECT_EQ(glimra.exit_code, GetParam().exit_code) << glimra.out;
  EXPECT_TRUE(trace.spawns.empty()) << trace.spawns.size() << " process or program start(s), "
                                    << "the first system call number " << trace.spawns[0];
  EXPECT_FALSE(file_present(log)) << read_file(log);
  expect_display_moved();
}

TEST_P(NoShell, NoProgramIsStartedSeenByStrace) {
  if (!file_present("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const std::string out = root / "strace.out";
  RUN_RESULT r = run_program({"/usr/bin/strace", "-f", "-qq", "-o", out, "-e",
                              "trace=execve,execveat,fork,vfork,clone,clone3", GLIMRA_BIN},
                             bbs.glimra, env());
  if (r.err.find("PTRACE_TRACEME") != std::string::npos ||
      r.err.find("Operation not permitted") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.out << r.err;
  std::istringstream lines(read_file(out));
  std::string line;
  int execs = 0;
  while (std::getline(lines, line)) {
    if (line.find("+++ exited") != std::string::npos || line.find("--- SIG") != std::string::npos)
      continue;
    // The one allowed: strace starting glimra itself.
    if (execs == 0 && line.find("execve(\"" + std::string(GLIMRA_BIN) + "\"") != std::string::npos) {
      ++execs;
      continue;
    }
    ADD_FAILURE() << "glimra started something: " << line;
  }
  EXPECT_EQ(execs, 1) << read_file(out);
  EXPECT_FALSE(file_present(log)) << read_file(log);
  expect_display_moved();
}

INSTANTIATE_TEST_SUITE_P(Runs, NoShell, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
