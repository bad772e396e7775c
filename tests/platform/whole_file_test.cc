// The run marker's replacement with the host failing on purpose: an entry of
// the system-call table replaced in-process, for the one call the case names.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/system_calls.h"
#include "support/drive_c.h"
#include "support/support.h"

namespace {

// The fault of the running case: its errno, and how many calls of the
// replaced kind fail before the host's own answers again (-1: all of them).
int fault_errno = 0;
int faults_left = 0;

bool take_fault() {
  if (faults_left == 0) return false;
  if (faults_left > 0) --faults_left;
  errno = fault_errno;
  return true;
}

ssize_t failing_write(int fd, const void* buffer, size_t size) {
  return take_fault() ? -1 : write(fd, buffer, size);
}
int failing_fsync(int fd) { return take_fault() ? -1 : fsync(fd); }
int failing_rename(const char* from, const char* to) {
  return take_fault() ? -1 : rename(from, to);
}
int failing_open(const char* path, int flags, mode_t mode) {
  return take_fault() ? -1 : open(path, flags, mode);
}

struct FAULT_CASE {
  const char* name;
  void (*install)();
  int error;
  int count;       // calls that fail; -1: every one
  bool replaced;   // the new marker stands afterwards
};

const FAULT_CASE cases[] = {
    {"write_full_disk", [] { system_calls.write = failing_write; }, ENOSPC, -1, false},
    {"write_io_error", [] { system_calls.write = failing_write; }, EIO, -1, false},
    {"sync_io_error", [] { system_calls.fsync = failing_fsync; }, EIO, 1, false},
    {"rename_refused", [] { system_calls.rename = failing_rename; }, EACCES, -1, false},
    {"open_refused", [] { system_calls.open = failing_open; }, EACCES, -1, false},
    // Interrupted once each: made again, the marker is written.
    {"write_interrupted", [] { system_calls.write = failing_write; }, EINTR, 1, true},
    {"sync_interrupted", [] { system_calls.fsync = failing_fsync; }, EINTR, 1, true},
    {"rename_interrupted", [] { system_calls.rename = failing_rename; }, EINTR, 1, true},
    {"open_interrupted", [] { system_calls.open = failing_open; }, EINTR, 1, true},
};

class MarkerFault : public DRIVE_C_TEST, public ::testing::WithParamInterface<FAULT_CASE> {
 protected:
  void TearDown() override {
    restore_system_calls();
    DRIVE_C_TEST::TearDown();
  }
};

TEST_P(MarkerFault, LeavesTheOldMarkerOrTheNewOneAndNoTemporaryFile) {
  const FAULT_CASE& c = GetParam();
  write_file(root + "/GLIMRA.DAT", "11");
  WHOLE_FILE_PLACE place;
  ASSERT_TRUE(whole_file_place("GLIMRA.DAT", "GLIMRA.$$$", place));
  fault_errno = c.error;
  faults_left = c.count;
  c.install();
  const bool done = whole_file_replace(place, "12", 2);
  restore_system_calls();
  EXPECT_EQ(done, c.replaced);
  EXPECT_EQ(read_file(root + "/GLIMRA.DAT"), c.replaced ? "12" : "11");
  EXPECT_FALSE(file_present(root + "/GLIMRA.$$$"));
  if (!c.replaced) {
    EXPECT_EQ(whole_file_errno(), c.error) << std::strerror(whole_file_errno());
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, MarkerFault, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
