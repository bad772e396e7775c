// Where GLIMRA.CFG is when Glimra was started elsewhere: just below, then
// beside; a name matched without regard to case; a directory of that name
// is no file.
#include "platform/near_dirs.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

TEST(NearDirs, BelowThenBesideNeverItself) {
  TEMP_DIR temp;
  const std::string bbs = temp / "bbs";
  make_dirs(bbs + "/TRIBBS/MWORK");
  make_dirs(bbs + "/GLIMRA");
  make_dirs(bbs + "/ARCHIVE/GLIMRA.CFG");  // a directory by that name
  // From the BBS root: the one below that holds it.
  write_file(bbs + "/GLIMRA/glimra.cfg", "");
  EXPECT_EQ(host_dir_near(bbs, "GLIMRA.CFG"), bbs + "/GLIMRA");
  // From beside it; from below, nothing (only one level either way).
  EXPECT_EQ(host_dir_near(bbs + "/TRIBBS", "GLIMRA.CFG"), bbs + "/GLIMRA");
  EXPECT_EQ(host_dir_near(bbs + "/TRIBBS/MWORK", "GLIMRA.CFG"), "");
  // Below is looked at before beside.
  make_dirs(bbs + "/TRIBBS/OLD");
  write_file(bbs + "/TRIBBS/OLD/GLIMRA.CFG", "");
  EXPECT_EQ(host_dir_near(bbs + "/TRIBBS", "GLIMRA.CFG"), bbs + "/TRIBBS/OLD");
  // The roots of the drives: a root itself first, then below one.
  EXPECT_EQ(host_dir_below_any({bbs + "/TRIBBS", bbs}, "GLIMRA.CFG"), bbs + "/TRIBBS/OLD");
  EXPECT_EQ(host_dir_below_any({bbs + "/TRIBBS/OLD", bbs}, "GLIMRA.CFG"), bbs + "/TRIBBS/OLD");
  EXPECT_EQ(host_dir_below_any({temp / "none"}, "GLIMRA.CFG"), "");
}

}  // namespace
