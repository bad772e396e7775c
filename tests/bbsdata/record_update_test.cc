// A record changed as one unit (DATAFILE::update), and the step a held error
// ends: the host made to fail in-process through the system-call table, and
// a "node" that writes its own field of the record while Glimra's write is
// failing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "bbsdata/datafile.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/user_files.h"
#include "child_process.h"
#include "platform/posix/system_calls.h"
#include "support/support.h"

namespace {

// Bytes 0..3: a count Glimra adds to; byte 8: a field only the node writes.
struct COUNTED {
  uint8_t bytes[16];
};
[[maybe_unused]] void normalise(COUNTED&) {}

uint32_t count_of(const std::string& file, int record) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(file.at(size_t(record - 1) * 16 + size_t(i)));
  return v;
}

// The host's pwrite, failing as the case says.
struct WRITE_FAULTS {
  int refuse = 0;         // whole writes refused (EIO) from now on
  size_t cut_after = 0;   // with refuse: the first refused write puts this many bytes first
  int node_fd = -1;       // the node writes its field at each refusal
  int64_t node_at = 0;
  int refused = 0;
  int calls = 0;
} faults;

ssize_t faulty_pwrite(int fd, const void* buffer, size_t size, off_t position) {
  ++faults.calls;
  if (faults.refuse > 0) {
    if (faults.cut_after > 0 && size > faults.cut_after) {
      const size_t part = faults.cut_after;
      faults.cut_after = 0;
      return ::pwrite(fd, buffer, part, position);
    }
    --faults.refuse;
    ++faults.refused;
    if (faults.node_fd >= 0) {
      const char mark = char('A' + faults.refused);
      (void)!::pwrite(faults.node_fd, &mark, 1, off_t(faults.node_at));
    }
    errno = EIO;
    return -1;
  }
  return ::pwrite(fd, buffer, size, position);
}

// Host calls counted, the reads failing while `fail_reads` says.
struct CALL_COUNTS {
  int reads = 0, writes = 0, locks = 0, opens = 0, syncs = 0;
  bool fail_reads = false;
} calls;

ssize_t counted_pread(int fd, void* buffer, size_t size, off_t position) {
  ++calls.reads;
  if (calls.fail_reads) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, size, position);
}
ssize_t counted_pwrite(int fd, const void* buffer, size_t size, off_t position) {
  ++calls.writes;
  return ::pwrite(fd, buffer, size, position);
}
int counted_lock(int fd, int command, struct flock* lock) {
  if (lock->l_type != F_UNLCK) ++calls.locks;
  return ::fcntl(fd, command, lock);
}
int counted_open(const char* path, int flags, mode_t mode) {
  ++calls.opens;
  return ::open(path, flags, mode);
}
int counted_fdatasync(int fd) {
  ++calls.syncs;
  return ::fdatasync(fd);
}

class RecordUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    io_retry = {3, 20};
    detect_share();
    ASSERT_EQ(share_loaded, 1) << "these tests need working record locks";
    std::string records(48, '\0');
    records[16] = 41;  // record 2 counts 41
    records[24] = 'n';
    write_file(host(), records);
    faults = WRITE_FAULTS();
    calls = CALL_COUNTS();
    hold_fatal_errors();
  }
  void TearDown() override {
    restore_system_calls();
    stop_holding_fatal_errors();
    forget_cause();
    io_retry = RETRY_POLICY();
    share_loaded = 0;
  }
  TEMP_DIR dir;
  std::string host() { return dir / "C.DAT"; }
  std::string dos() { return dos_of(dir / "C.DAT"); }
};

struct UPDATE_CASE {
  const char* name;
  int refused;        // writes the host refuses
  size_t cut_after;   // bytes the first refused write puts in the record first
  UPDATE result;
  int changes;        // times the change ran
  uint32_t count;     // record 2's count afterwards
  bool named;         // the failure reached error_hook
};

// The node's field is written at each refusal, after the read Glimra's
// first write came from: a write made again from that read would undo it.
const UPDATE_CASE update_cases[] = {
    {"written_at_once", 0, 0, UPDATE::written, 1, 42, false},
    {"refused_once_read_again", 1, 0, UPDATE::written, 2, 42, false},
    {"refused_twice", 2, 0, UPDATE::failed, 2, 41, true},
    // Half the record is in: read again, the count would look like the
    // node's and be added to twice.
    {"cut_short_inside_the_record", 1, 4, UPDATE::failed, 1, 42, true},
};

TEST_F(RecordUpdate, ReadsAgainUnderTheNewLockAndNeverWritesAnOldRead) {
  for (const UPDATE_CASE& c : update_cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const int node = ::open(host().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(node, 0);
    faults.refuse = c.refused;
    faults.cut_after = c.cut_after;
    faults.node_fd = node;
    faults.node_at = 16 + 8;
    system_calls.pwrite = faulty_pwrite;
    DATAFILE<COUNTED> file;
    file.open(dos().c_str());
    int changes = 0;
    const UPDATE result = file.update(2, [&](COUNTED& r) {
      ++changes;
      const uint32_t n = uint32_t(r.bytes[0]) + 1;
      r.bytes[0] = uint8_t(n);
      return true;
    });
    file.close();
    ::close(node);
    restore_system_calls();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(changes, c.changes);
    const std::string after = read_file(host());
    EXPECT_EQ(count_of(after, 2), c.count);
    // The node's last write stands: no write carried a read made before it.
    const char node_field = after.at(24);
    EXPECT_EQ(node_field, c.refused == 0 ? 'n' : char('A' + faults.refused)) << after;
    EXPECT_EQ(held_error_count() != 0, c.named);
    TearDown();
  }
}

// A caller that reads held and writes by hand: once its write has failed
// the lock is gone, so the buffer is not written again after the reopen.
TEST_F(RecordUpdate, AWriteAfterAHeldReadIsMadeOnce) {
  const int node = ::open(host().c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(node, 0);
  faults.refuse = 1;
  faults.node_fd = node;
  faults.node_at = 16 + 8;
  system_calls.pwrite = faulty_pwrite;
  DATAFILE<COUNTED> file;
  file.open(dos().c_str());
  ASSERT_TRUE(file.read_held(2));
  file.record.bytes[0] = 42;
  file.write(2);
  ::close(node);
  EXPECT_EQ(faults.calls, 1) << "the write was made again from the old read";
  EXPECT_EQ(held_error_count(), 1);
  const std::string after = read_file(host());
  EXPECT_EQ(count_of(after, 2), 41u);
  EXPECT_EQ(after.at(24), 'B') << "the node's write stands";
}

// update_held: the first change is made to the caller's held read (no
// second read under the same lock); a write that fails reads again.
TEST_F(RecordUpdate, AnUpdateOfAHeldReadReadsOnlyAfterAFailedWrite) {
  const int node = ::open(host().c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(node, 0);
  struct CASE { const char* name; bool held_first; int refused; int reads; char node_field; };
  const CASE cases[] = {{"held", true, 0, 1, 'n'},
                        {"held_write_refused", true, 1, 2, 'B'},
                        {"not_held", false, 0, 2, 'n'}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    faults.refuse = c.refused;
    faults.node_fd = node;
    faults.node_at = 16 + 8;
    system_calls.pwrite = faulty_pwrite;
    system_calls.pread = counted_pread;
    DATAFILE<COUNTED> file;
    file.open(dos().c_str());
    if (c.held_first) {
      ASSERT_TRUE(file.read_held(2));
    } else {
      ASSERT_TRUE(file.read(2));
    }
    const UPDATE result = file.update_held(2, [](COUNTED& r) {
      r.bytes[0] = uint8_t(r.bytes[0] + 1);
      return true;
    });
    file.close();
    restore_system_calls();
    EXPECT_EQ(result, UPDATE::written);
    EXPECT_EQ(calls.reads, c.reads);
    const std::string after = read_file(host());
    EXPECT_EQ(count_of(after, 2), 42u);
    EXPECT_EQ(after.at(24), c.node_field);
    TearDown();
  }
  ::close(node);
}

TEST_F(RecordUpdate, ADeclinedChangeWritesNothingAndLetsTheLockGo) {
  system_calls.pwrite = counted_pwrite;
  DATAFILE<COUNTED> file;
  file.open(dos().c_str());
  EXPECT_EQ(file.update(2, [](COUNTED&) { return false; }), UPDATE::declined);
  EXPECT_EQ(calls.writes, 0);
  EXPECT_FALSE(file.stream.region_held);
  EXPECT_EQ(file.update(2, [](COUNTED& r) { r.bytes[0] = 7; return true; }), UPDATE::written);
  EXPECT_EQ(count_of(read_file(host()), 2), 7u);
}

// After the first error held, the step's later transfers, locks, opens and
// syncs reach no file, until the holder begins a new step.
TEST_F(RecordUpdate, AHeldErrorEndsTheStep) {
  DATAFILE<COUNTED> file;
  file.open(dos().c_str());
  system_calls.pread = counted_pread;
  system_calls.pwrite = counted_pwrite;
  system_calls.fcntl_lock = counted_lock;
  system_calls.open = counted_open;
  system_calls.fdatasync = counted_fdatasync;
  calls.fail_reads = true;
  EXPECT_FALSE(file.read_held(2));
  EXPECT_EQ(held_error_count(), 1);
  EXPECT_TRUE(step_ended());
  EXPECT_FALSE(file.stream.region_held) << "a failed held read keeps no lock";
  calls = CALL_COUNTS();
  calls.fail_reads = true;

  // What a careless caller might do next: the buffer is still record 1's
  // or whatever came before; none of it may reach the file.
  std::memset(&file.record, 'x', sizeof file.record);
  file.write(2);
  EXPECT_FALSE(file.read(1));
  EXPECT_EQ(file.update(2, [](COUNTED&) { return true; }), UPDATE::failed);
  file.sync();
  EXPECT_FALSE(lock_region(file.stream, 0, 16));
  DATAFILE<COUNTED> other;
  other.open(dos().c_str());
  EXPECT_FALSE(other.is_open);
  EXPECT_EQ(calls.reads + calls.writes + calls.locks + calls.opens + calls.syncs, 0)
      << "reads " << calls.reads << ", writes " << calls.writes << ", locks " << calls.locks
      << ", opens " << calls.opens << ", syncs " << calls.syncs;
  EXPECT_EQ(count_of(read_file(host()), 2), 41u);

  // The undo's step: the layer works again, and the first error stays the one held.
  calls.fail_reads = false;
  begin_held_step();
  EXPECT_FALSE(step_ended());
  EXPECT_TRUE(file.read(2));
  EXPECT_EQ(file.record.bytes[0], 41);
  EXPECT_EQ(held_error_count(), 1) << "an ended step's calls are no errors of their own";
}

// A name index that cannot be read ends the look-up at the first failed
// slot, not after a failed read and a reopen for each of 65,521 slots.
TEST_F(RecordUpdate, ANameLookUpEndsAtTheFirstSlotThatCannotBeRead) {
  const std::string index = dir / "USERS.IDX";
  write_file(index, std::string(size_t(INDEX_SLOTS) * sizeof(USERSINDEX), '\0'));
  USERS_IDX names;
  names.file.open(dos_of(index).c_str());
  ASSERT_TRUE(names.file.is_open);
  system_calls.pread = counted_pread;
  calls.fail_reads = true;
  EXPECT_EQ(names.find_name("Joe Sysop"), 0);
  EXPECT_EQ(held_error_count(), 1);
  EXPECT_LE(calls.reads, 4) << "the failed slot read, its one reopen, no more";
}

}  // namespace
