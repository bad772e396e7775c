// The display report's move when the two directories lie on different file
// systems (the rename answers EXDEV): copied beside the target under a
// temporary name and renamed over it. The host fails in-process, through
// entries of the system-call table, at each call of that copy.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/host_file.h"
#include "platform/posix/system_calls.h"
#include "support/drive_c.h"
#include "support/support.h"

namespace {

// The first rename is the move's own: across file systems. The copy's
// rename, if it comes, goes through unless the case fails it.
int renames = 0;
int fault_errno = 0;
bool fail_commit_rename = false;

int cross_device_rename(const char* from, const char* to) {
  if (renames++ == 0) {
    errno = EXDEV;
    return -1;
  }
  if (fail_commit_rename) {
    errno = fault_errno;
    return -1;
  }
  return rename(from, to);
}
ssize_t failing_write(int, const void*, size_t) {
  errno = fault_errno;
  return -1;
}
ssize_t stuck_write(int, const void*, size_t) { return 0; }
int failing_fsync(int) {
  errno = fault_errno;
  return -1;
}

struct MOVE_CASE {
  const char* name;
  void (*install)();
  int error;  // 0: the copy goes through
  const char* reason;
};

const MOVE_CASE cases[] = {
    {"copied", [] {}, 0, ""},
    {"disk_full", [] { system_calls.write = failing_write; }, ENOSPC, "the disk is full"},
    {"no_progress", [] { system_calls.write = stuck_write; }, ENOSPC, "the disk is full"},
    {"sync_io_error", [] { system_calls.fsync = failing_fsync; }, EIO,
     "the disk could not be read or written"},
    {"rename_refused", [] { fail_commit_rename = true; }, EACCES, "permission denied"},
};

class CrossDeviceMove : public DRIVE_C_TEST, public ::testing::WithParamInterface<MOVE_CASE> {
 protected:
  void TearDown() override {
    restore_system_calls();
    DRIVE_C_TEST::TearDown();
  }
};

// What the directory holds besides the named files: a temporary file left
// behind would show here.
int entries_in(const std::string& dir) {
  int count = 0;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return -1;
  while (dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  closedir(listing);
  return count;
}

TEST_P(CrossDeviceMove, ReplacesTheTargetWholeOrLeavesBothAsTheyWere) {
  const MOVE_CASE& c = GetParam();
  make_dirs(root + "/DISPLAY");
  write_file(root + "/ANNIV.BBS", "new report");
  write_file(root + "/DISPLAY/ANNIV.BBS", "old");
  ASSERT_EQ(chmod((root + "/ANNIV.BBS").c_str(), 0640), 0);
  renames = 0;
  fault_errno = c.error;
  fail_commit_rename = false;
  system_calls.rename = cross_device_rename;
  c.install();
  char reason[200] = "";
  const bool moved = host_move("C:\\ANNIV.BBS", "C:\\DISPLAY\\ANNIV.BBS", reason, sizeof reason);
  restore_system_calls();
  EXPECT_EQ(moved, c.error == 0) << reason;
  EXPECT_EQ(entries_in(root + "/DISPLAY"), 1);
  if (c.error == 0) {
    EXPECT_EQ(read_file(root + "/DISPLAY/ANNIV.BBS"), "new report");
    EXPECT_FALSE(file_present(root + "/ANNIV.BBS"));
    struct stat st;
    ASSERT_EQ(stat((root + "/DISPLAY/ANNIV.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the copy keeps the report's mode
  } else {
    EXPECT_EQ(read_file(root + "/DISPLAY/ANNIV.BBS"), "old");
    EXPECT_EQ(read_file(root + "/ANNIV.BBS"), "new report");
    EXPECT_STREQ(reason, c.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, CrossDeviceMove, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
