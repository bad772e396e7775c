// A temporary directory standing for drive C: (and optionally D:), with the
// process started in C:'s root or a directory below it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/dos_paths.h"
#include "support/support.h"

struct DOS_DRIVES {
  TEMP_DIR temp;
  std::string c_root, d_root;

  // start: host directory below C:'s root to start in ("" for the root).
  explicit DOS_DRIVES(const std::string& start = "", bool with_d = false) {
    setenv("GLIMRA_PAUSE_SCALE", "0", 1);
    c_root = temp / "c";
    make_dirs(c_root + (start.empty() ? "" : "/" + start));
    setenv("GLIMRA_DRIVE_C", c_root.c_str(), 1);
    if (with_d) {
      d_root = temp / "d";
      make_dirs(d_root);
      setenv("GLIMRA_DRIVE_D", d_root.c_str(), 1);
    } else {
      unsetenv("GLIMRA_DRIVE_D");
    }
    std::string start_dir = c_root + (start.empty() ? "" : "/" + start);
    EXPECT_EQ(chdir(start_dir.c_str()), 0);
    std::string message;
    EXPECT_TRUE(dos_init(message)) << message;
  }
  ~DOS_DRIVES() {
    if (chdir("/") != 0) ADD_FAILURE() << "cannot leave the test directory";
  }
};
