/*
 * Exercises the small file that remembers the month of the last run, both reading and writing it
 * through the current directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/run_marker.h"
#include "platform/dos_paths.h"
#include "support/support.h"

namespace {

// The marker lives in the current directory: each test runs inside a fresh
// directory mapped as drive C:.
class RunMarker : public testing::Test {
 protected:
  void SetUp() override {
    setenv("GLIMRA_DRIVE_C", dir.path.c_str(), 1);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    std::string message;
    ASSERT_TRUE(dos_init(message)) << message;
  }
  // Leaves the directory before the destructor of dir runs.
  void TearDown() override { (void)chdir("/"); }
  TEMP_DIR dir;
};

// Without a file the answer is the month before the one asked about, so 5 gives 4 and 1 gives 0,
// which is no month at all.
TEST_F(RunMarker, MissingNeverMatches) {
  EXPECT_EQ(read_marker_month(5), 4);
  EXPECT_EQ(read_marker_month(1), 0);
}

TEST_F(RunMarker, StoredMonthIsRead) {
  struct CASE {
    const char* bytes;
    int month;
  } cases[] = {
      {"12", 12}, {"5", 5}, {"  7\r\n", 7}, {"\n\n3", 3}, {"", 0}, {"abc", 0}, {"x5", 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.bytes);
    write_file(dir / "GLIMRA.DAT", c.bytes);
    EXPECT_EQ(read_marker_month(1), c.month);
  }
}

// The longer old content must be gone: writing 1 over it leaves one byte, not a 1 followed by old
// text.
TEST_F(RunMarker, WrittenAsANumberWithoutLineEnd) {
  write_file(dir / "GLIMRA.DAT", "12 and more text");
  ASSERT_TRUE(write_marker_month(1));
  EXPECT_EQ(read_file(dir / "GLIMRA.DAT"), "1");
  ASSERT_TRUE(write_marker_month(11));
  EXPECT_EQ(read_file(dir / "GLIMRA.DAT"), "11");
  EXPECT_EQ(read_marker_month(11), 11);
}

TEST_F(RunMarker, UnwritableIsReported) {
  make_dirs(dir / "GLIMRA.DAT");  // a directory where the file should be
  EXPECT_FALSE(write_marker_month(3));
}

}  // namespace
