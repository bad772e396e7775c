// glimra --check while a node holds a user record: the record is named as
// held, the look waits for it no longer than one DOS retry (the short-retry
// build: 3 x 100 ms), and the rest is still looked at.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>

#include "stress/stress_support.h"
#include "support/posix_locks.h"
#include "support/support.h"

using namespace stress;

namespace {

TEST(CheckHeld, ARecordANodeHoldsIsNamedAndTheLookGoesOn) {
  TEMP_DIR temp;
  const std::string root = temp / "c";
  make_dirs(root);
  ASSERT_EQ(make_sample(root, 6, 2, 1), "");
  // Record 3 of the user file, as a node under wine or Samba would hold it.
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(root + "/TRIBBS/MWORK/USERS.DAT", 2 * 1024, 1024, -1));
  RUN_RESULT r = run_program({GLIMRA_SHORT_RETRY_BIN, "--check"}, root + "/GLIMRA",
                             {{"GLIMRA_DRIVE_C", root}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  node.stop();
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("  [users] Record 3 of C:\\TRIBBS\\MWORK\\USERS.DAT stayed locked by "
                       "another program"),
            std::string::npos)
      << r.out;
  // The users after it were still read.
  EXPECT_NE(r.out.find("  totals: 6 users, last user number 6, "), std::string::npos) << r.out;
}

}  // namespace
