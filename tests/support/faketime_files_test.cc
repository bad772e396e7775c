// The stale files of a killed faketime wrapper are removed (run_program does
// it before each wrapper starts), and nothing of one that is still running;
// a wrapper that meets one all the same is started again.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

// The pid of a process that has just ended.
pid_t gone_pid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

TEST(FaketimeFiles, OnlyThoseOfEndedProcessesGo) {
  if (!file_present("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  const std::string gone = std::to_string(gone_pid()), alive = std::to_string(getpid());
  struct NAMED {
    std::string name;
    bool stays;
  };
  const NAMED files[] = {
      {"sem.faketime_sem_" + gone, false},
      {"faketime_shm_" + gone, false},
      {"sem.faketime_sem_" + alive, true},  // a running wrapper's
      {"faketime_shm_" + alive, true},
      {"glimra_test_faketime_shm_" + gone, true},  // not faketime's
  };
  for (const NAMED& f : files) {
    write_file("/dev/shm/" + f.name, "x");
    ASSERT_TRUE(file_present("/dev/shm/" + f.name)) << f.name;
  }
  clear_stale_faketime_files();
  for (const NAMED& f : files) {
    EXPECT_EQ(file_present("/dev/shm/" + f.name), f.stays) << f.name;
    unlink(("/dev/shm/" + f.name).c_str());
  }
}

// A wrapper that still meets a stale file (another user's, which could not
// be removed) is started again, a few times and no more: a stand-in named
// faketime that refuses as the real one does, for its first `refusals` starts.
TEST(FaketimeFiles, AWrapperThatMeetsOneIsStartedAgain) {
  struct CASE {
    int refusals;
    int exit_code;
    int starts;  // how many times it was started in all
  };
  const CASE cases[] = {{0, 0, 1}, {2, 0, 3}, {100, 1, 5}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.refusals);
    TEMP_DIR temp;
    write_file(temp / "faketime",
               "#!/bin/sh\n"
               "n=$(cat \"$DIR/starts\" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > \"$DIR/starts\"\n"
               "if [ $n -le $REFUSALS ]; then echo 'faketime: sem_open: File exists' >&2; exit 1; fi\n"
               "echo started\n");
    chmod((temp / "faketime").c_str(), 0755);
    RUN_RESULT r = run_program({temp / "faketime"}, temp.path,
                               {{"DIR", temp.path}, {"REFUSALS", std::to_string(c.refusals)}});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(read_file(temp / "starts"), std::to_string(c.starts) + "\n");
    if (c.exit_code == 0) {
      EXPECT_EQ(r.out, "started\n");
    }
  }
}

}  // namespace
