// How long the layer waits for a region or a deny-write file that another
// program holds, counted in lock attempts (the shim linked into this program
// logs each one): exactly the retry policy, never the policy squared.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "bbsdata/io_shared.h"
#include "child_process.h"
#include "support/support.h"

namespace {

// Lock attempts the log shows on one host file.
int attempts_on(const std::string& log, const std::string& host) {
  std::istringstream lines(file_present(log) ? read_file(log) : "");
  std::string line;
  int n = 0;
  while (std::getline(lines, line))
    if (line.rfind(host + " ", 0) == 0) ++n;
  return n;
}

TEST(LockAttempts, ABusyFileOrRegionIsTriedAsOftenAsThePolicySays) {
  dos_setup();
  TEMP_DIR dir;
  const std::string host = dir / "F.DAT", log = dir / "locks.log";
  write_file(host, "0123456789abcdef");
  io_retry = {4, 5};
  detect_share();
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host, 8, 1, -1));
  setenv("GLIMRA_SHIM_LOCK_LOG", log.c_str(), 1);

  STREAM stream;
  // A deny-write open of a file a node holds: one loop of opens, one lock
  // attempt each.
  EXPECT_EQ(shared_open(stream, dos_of(host).c_str(), "rb", SHARE_DENY_WRITE), OPEN_STATUS::refused);
  EXPECT_EQ(attempts_on(log, host), io_retry.attempts);

  unlink(log.c_str());
  ASSERT_EQ(shared_open(stream, dos_of(host).c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  char buffer[4];
  ASSERT_TRUE(stream_seek(stream, 6));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 0u);
  EXPECT_EQ(attempts_on(log, host), io_retry.attempts);

  unsetenv("GLIMRA_SHIM_LOCK_LOG");
  stream_close(stream);
  io_retry = RETRY_POLICY();
  share_loaded = 0;
}

}  // namespace
