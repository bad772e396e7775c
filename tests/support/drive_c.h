// A test whose drive C: is a fresh temporary directory, the current one
// while it runs; the process's directory is restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/dos_paths.h"
#include "support/support.h"

class DRIVE_C_TEST : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[PATH_MAX];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    saved_cwd = buffer;
    root = real_host_path(temp.path);
    for (char c = 'A'; c <= 'Z'; c++) unsetenv((std::string("GLIMRA_DRIVE_") + c).c_str());
    setenv("GLIMRA_DRIVE_C", root.c_str(), 1);
    ASSERT_EQ(chdir(root.c_str()), 0);
    std::string message;
    ASSERT_TRUE(dos_init(message)) << message;
  }
  void TearDown() override {
    unsetenv("GLIMRA_DRIVE_C");
    unsetenv("GLIMRA_DRIVE_D");
    ASSERT_EQ(chdir(saved_cwd.c_str()), 0);
  }
  TEMP_DIR temp;
  std::string root;  // C:'s host directory, symbolic links resolved
  std::string saved_cwd;
};
