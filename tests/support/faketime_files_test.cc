// The stale files of a killed faketime wrapper are removed (run_program does
// it before each wrapper starts), and nothing of one that is still running.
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

}  // namespace
