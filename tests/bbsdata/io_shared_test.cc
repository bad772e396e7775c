/*
 * Checks the layer that joins DOS paths, opens files for sharing and moves records under region
 * locks. The fixture makes a 16-byte file whose bytes spell their own offsets, and a LOCK_HOLDER
 * plays another node that locks part of it. The tests open a stream, seek, transfer, and then
 * compare the item count, the last fault, the position, the file's bytes and what a node could
 * still lock. Retry policy, SHARE detection and the look-only state are globals, so they are set
 * before use and put back afterwards.
 */
#include "bbsdata/io_shared.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbsdata/error_hook.h"
#include "child_process.h"
#include "support/support.h"

namespace {

TEST(JoinPath, AddsOneBackslashAndKeepsTheBase) {
  dos_setup();
  struct CASE { const char* base; const char* name; const char* joined; } cases[] = {
      {"C:\\BBS\\", "SYSDAT1.DAT", "C:\\BBS\\SYSDAT1.DAT"},
      {"C:\\BBS", "SYSDAT1.DAT", "C:\\BBS\\SYSDAT1.DAT"},
      {"", "SYSDAT1.DAT", "\\SYSDAT1.DAT"},
      {"C:\\", "X", "C:\\X"},
      {"c:\\bbs/", "x", "c:\\bbs/\\x"},  // copied literally: only "\" counts
  };
  for (const CASE& c : cases) {
    char dest[82];
    // Filling the buffer with '#' makes a join that forgets its terminating NUL fail the
    // comparison, where leftover zero bytes could have hidden it.
    std::memset(dest, '#', sizeof dest);
    EXPECT_STREQ(join_path(dest, c.base, c.name), c.joined) << c.base;
  }
}

// The limit is on the joined text: 73 characters of base, one backslash and six of name make 80,
// and a seventh name character makes 81. The failing join runs in a child because it ends the
// process, and its message still shows the whole path.
TEST(JoinPath, EightyCharactersFitAndEightyOneEndTheRun) {
  dos_setup();
  const std::string base = "C:\\" + std::string(70, 'D');  // 73 characters
  char dest[82];
  std::memset(dest, '#', sizeof dest);
  EXPECT_STREQ(join_path(dest, base.c_str(), "ABCDEF"), (base + "\\ABCDEF").c_str());

  CHILD_RESULT r = run_in_child([&] {
    char out[82];
    join_path(out, base.c_str(), "ABCDEFG");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out), "Path too long: " + base + "\\ABCDEFG");
}

class SharedIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    // Three attempts keep the tests that expect a busy region short. The policy has to be in place
    // before a transfer meets a lock.
    io_retry = {3, 20};
    detect_share();
    // With share_loaded at 0 transfers take no locks, so the lock tests would prove nothing; a
    // failure here keeps the test body from running.
    ASSERT_EQ(share_loaded, 1) << "these tests need working record locks";
    write_file(host(), "0123456789abcdef");
  }
  void TearDown() override {
    // Tests may leave the stream open or never have opened it, so the close is made either way,
    // before the globals go back to their defaults.
    stream_close(stream);
    io_retry = RETRY_POLICY();
    share_loaded = 0;
  }
  TEMP_DIR dir;
  STREAM stream;
  // The same file under two names: the host path goes to the node and to direct reads of the
  // bytes, the DOS path to the layer under test.
  std::string host() { return dir / "F.DAT"; }
  std::string dos() { return dos_of(dir / "F.DAT"); }
};

// The status tells the reasons for failure apart: a missing file and a missing directory both give
// missing, a directory gives not_file, and a path of 3 + 81 = 84 characters gives bad_path without
// ending the run as join_path does.
TEST_F(SharedIoTest, OpenOfAMissingFileOrDirectoryReturnsAtOnce) {
  struct CASE { std::string path; const char* mode; OPEN_STATUS status; } cases[] = {
      {dos_of(dir / "NONE.DAT"), "r+b", OPEN_STATUS::missing},
      {dos_of(dir / "NODIR") + "\\F.DAT", "w+b", OPEN_STATUS::missing},
      {dos_of(dir.path), "r+b", OPEN_STATUS::not_file},  // a directory: not retried
      {"C:\\" + std::string(81, 'X'), "r+b", OPEN_STATUS::bad_path},
      {dos(), "r+b", OPEN_STATUS::ok},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(shared_open(stream, c.path.c_str(), c.mode, SHARE_DENY_NONE), c.status) << c.path;
    EXPECT_EQ(stream.is_open, c.status == OPEN_STATUS::ok);
    // The one stream serves every case, so it is closed before the next open, also when the open
    // has failed.
    stream_close(stream);
  }
  EXPECT_FALSE(file_present(dir / "NONE.DAT")) << "r+b never creates";
}

// Size comes before count and the result counts whole items, as with fread. From 4, three items of
// 2 bytes lead to 10, and two written bytes to 12. An 8-byte item then finds 4 bytes left: the
// result is 0, yet the position moves to 16.
TEST_F(SharedIoTest, TransfersMoveAtThePositionAndAdvanceIt) {
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  EXPECT_EQ(std::string(stream.path), dos());
  EXPECT_EQ(file_length(stream), 16);
  char buffer[8] = {};
  ASSERT_TRUE(stream_seek(stream, 4));
  EXPECT_EQ(locked_read(buffer, 2, 3, stream), 3u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(stream_tell(stream), 10);
  EXPECT_EQ(locked_write("XY", 1, 2, stream), 2u);
  EXPECT_EQ(stream_tell(stream), 12);
  // A read that meets the end moves what there is and says why it stopped.
  EXPECT_EQ(locked_read(buffer, 8, 1, stream), 0u);
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::end_of_file);
  EXPECT_EQ(stream_tell(stream), 16);
  ASSERT_TRUE(stream_seek_end(stream));
  EXPECT_EQ(locked_write("Z", 1, 1, stream), 1u);
  EXPECT_EQ(file_length(stream), 17);
  EXPECT_EQ(stream_tell(stream), 17) << "file_length leaves the position";
  EXPECT_EQ(read_file(host()), "0123456789XYcdefZ");
  stream_close(stream);
  EXPECT_EQ(file_length(stream), -1);
}

TEST_F(SharedIoTest, ABusyRegionIsRetriedThenNothingMoves) {
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  LOCK_HOLDER node;
  // The node holds bytes 4 to 7 and the read wants 6 to 9, so an overlap of two bytes is enough to
  // refuse the whole transfer. Buffer, position and file must all stay as they were.
  ASSERT_TRUE(node.start(host(), 4, 4, -1));
  char buffer[4] = {'-', '-', '-', '-'};
  ASSERT_TRUE(stream_seek(stream, 6));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 0u);
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::lock_busy);
  EXPECT_EQ(std::string(buffer, 4), "----");
  EXPECT_EQ(stream_tell(stream), 6);
  EXPECT_EQ(locked_write("WXYZ", 4, 1, stream), 0u);
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::lock_busy);
  EXPECT_EQ(read_file(host()), "0123456789abcdef");
  // The bytes beside the node's region are free, and zero bytes take no lock.
  ASSERT_TRUE(stream_seek(stream, 0));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 1u);
  ASSERT_TRUE(stream_seek(stream, 5));
  // Offset 5 lies inside the node's region. The result is 0 here as for a refused transfer, so
  // last_fault is what tells the two apart.
  EXPECT_EQ(locked_read(buffer, 0, 1, stream), 0u);
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::none);
  // Without SHARE nothing is locked, so the node's lock is not seen.
  share_loaded = 0;
  ASSERT_TRUE(stream_seek(stream, 4));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 1u);
  EXPECT_EQ(std::string(buffer, 4), "4567");
}

TEST_F(SharedIoTest, ATransferWaitsForANodeThatLetsGo) {
  // The policy must outlast the node: 40 attempts leave 39 pauses of 25, or 975, against the 300
  // for which the node holds its lock. With the fixture's three attempts the write would give up
  // first.
  io_retry = {40, 25};
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host(), 0, 16, 300));
  ASSERT_TRUE(stream_seek(stream, 2));
  EXPECT_EQ(locked_write("ab", 2, 1, stream), 1u);
  EXPECT_EQ(read_file(host()), "01ab456789abcdef");
}

// Looking only, every wait together lasts one round: the first busy region
// is waited for, later ones are tried once and counted.
TEST_F(SharedIoTest, ALookWaitsOneRoundInAll) {
  io_retry = {4, 1};
  look_only = 1;
  // The counters add up over transfers, so they start from zero here for the totals below to
  // belong to these three reads.
  look_waits = LOOK_WAITS();
  ASSERT_EQ(shared_open(stream, dos().c_str(), "rb", SHARE_DENY_NONE), OPEN_STATUS::ok);
  LOCK_HOLDER node;
  // A length of 0 follows the record-lock convention of reaching past the end of the file, so the
  // reads at 0, 4 and 8 all meet the lock.
  ASSERT_TRUE(node.start(host(), 0, 0, -1));
  char buffer[4];
  for (int64_t at : {0, 4, 8}) {
    ASSERT_TRUE(stream_seek(stream, at));
    EXPECT_EQ(locked_read(buffer, 4, 1, stream), 0u) << at;
    EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::lock_busy) << at;
  }
  EXPECT_EQ(look_waits.slept, 3) << "one round: 4 attempts, 3 sleeps";
  EXPECT_EQ(look_waits.not_waited, 2);
  node.stop();
  ASSERT_TRUE(stream_seek(stream, 0));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 1u) << "a free region is had without a wait";
  EXPECT_EQ(look_waits.not_waited, 2);
  // TearDown resets neither of these globals, so the test does it; a look_only left at 1 would
  // change how later tests wait.
  look_only = 0;
  look_waits = LOOK_WAITS();
}

// After a fatal error the look's step is over: whatever its caller does
// next opens, moves and locks nothing, until the look begins its next step.
TEST_F(SharedIoTest, AnEndedLookStepTouchesNoFile) {
  look_only = 1;
  ASSERT_EQ(shared_open(stream, dos().c_str(), "rb", SHARE_DENY_NONE), OPEN_STATUS::ok);
  end_look_step();
  char buffer[4] = {'-', '-', '-', '-'};
  // Seeking still works in an ended step, so a caller cannot tell from it that the step is over;
  // the transfer is what returns 0.
  ASSERT_TRUE(stream_seek(stream, 0));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 0u);
  EXPECT_EQ(std::string(buffer, 4), "----");
  EXPECT_EQ(locked_write("XXXX", 4, 1, stream), 0u);
  EXPECT_FALSE(lock_region(stream, 0, 4));
  EXPECT_FALSE(pin_region(stream, 0, 4, WAIT_FOR::transfer));
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 16));
  STREAM other;
  // The file does exist: in an ended step missing means that nothing was opened, not that the file
  // is absent.
  EXPECT_EQ(shared_open(other, dos().c_str(), "rb", SHARE_DENY_NONE), OPEN_STATUS::missing);
  EXPECT_FALSE(other.is_open);
  EXPECT_EQ(read_file(host()), "0123456789abcdef");

  // The stream opened before the step ended is still usable, so the next step reads through it
  // without a new open.
  begin_look_step();
  ASSERT_TRUE(stream_seek(stream, 0));
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 1u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  look_only = 0;
}

// Two shared locks can cover the same bytes, but an exclusive one tolerates no other. A stream
// that may write therefore locks exclusively even for a read, and the node's read lock is enough
// to stop it.
TEST_F(SharedIoTest, ReadOnlyStreamsLockSharedWritableOnesExclusive) {
  struct CASE { const char* mode; short node_lock; bool moves; } cases[] = {
      {"rb", F_RDLCK, true},
      {"rb", F_WRLCK, false},
      {"r+b", F_RDLCK, false},
  };
  for (const CASE& c : cases) {
    ASSERT_EQ(shared_open(stream, dos().c_str(), c.mode, SHARE_DENY_NONE), OPEN_STATUS::ok);
    LOCK_HOLDER node;
    ASSERT_TRUE(node.start(host(), 0, 8, -1, c.node_lock));
    char buffer[8];
    ASSERT_TRUE(stream_seek(stream, 0));
    EXPECT_EQ(locked_read(buffer, 8, 1, stream), c.moves ? 1u : 0u) << c.mode;
    node.stop();
    stream_close(stream);
  }
}

TEST_F(SharedIoTest, HeldReadKeepsItsRegionUntilTheWrite) {
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  char buffer[4];
  // The flag has to be set before the read, which then leaves its region locked. The matching
  // write clears the flag and gives the region back, so no node can change the record between the
  // two.
  stream.hold_lock = true;
  ASSERT_TRUE(stream_seek(stream, 4));
  ASSERT_EQ(locked_read(buffer, 4, 1, stream), 1u);
  EXPECT_TRUE(stream.hold_lock);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 4, 4));
  // Even a shared lock is refused, so the held lock is exclusive and other nodes cannot read the
  // record while it is being changed.
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 4, 4, F_RDLCK));
  ASSERT_TRUE(stream_seek(stream, 4));
  EXPECT_EQ(locked_write("HELD", 4, 1, stream), 1u);
  EXPECT_FALSE(stream.hold_lock);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 16));
  EXPECT_EQ(read_file(host()), "0123HELD89abcdef");
}

TEST_F(SharedIoTest, AHeldRegionBelongsToItsStream) {
  // One stream holds a record of one file; a node holds a region of another
  // file that a second stream then writes: that write must wait for the node
  // like any other, and the first stream's hold must outlast it.
  write_file(dir / "G.DAT", "ABCDEFGHIJKLMNOP");
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  STREAM other;
  ASSERT_EQ(shared_open(other, dos_of(dir / "G.DAT").c_str(), "r+b", SHARE_DENY_NONE),
            OPEN_STATUS::ok);
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(dir / "G.DAT", 4, 4, -1));
  char buffer[4];
  stream.hold_lock = true;
  ASSERT_TRUE(stream_seek(stream, 4));
  ASSERT_EQ(locked_read(buffer, 4, 1, stream), 1u);
  // Both streams use offset 4 on purpose: a hold remembered by offset alone, without its stream,
  // would let this write skip its own lock and land in the node's region.
  ASSERT_TRUE(stream_seek(other, 4));
  EXPECT_EQ(locked_write("XXXX", 4, 1, other), 0u);
  EXPECT_EQ(other.last_fault, TRANSFER_FAULT::lock_busy);
  EXPECT_EQ(read_file(dir / "G.DAT"), "ABCDEFGHIJKLMNOP") << "written into the node's region";
  // The same stream outside its held region locks its own bytes too.
  ASSERT_TRUE(stream_seek(stream, 12));
  // These are the bytes already at 12 to 15, so the final comparison differs from the starting
  // text only by the held record.
  EXPECT_EQ(locked_write("cdef", 4, 1, stream), 1u);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 4, 4)) << "the hold went with another write";
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 12, 4));
  // Its write of the held record releases it.
  ASSERT_TRUE(stream_seek(stream, 4));
  EXPECT_EQ(locked_write("HELD", 4, 1, stream), 1u);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 16));
  EXPECT_EQ(read_file(host()), "0123HELD89abcdef");
  stream_close(other);
}

TEST_F(SharedIoTest, LockRegionLetsTheCallerCheckTheEndBeforeAppending) {
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  // The region starts at the end of the file, which record locks allow. Locking first and
  // measuring second matters: with the length taken before the lock, another program could append
  // in between and this write would overwrite its bytes.
  ASSERT_TRUE(lock_region(stream, 16, 4));
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 16, 4));
  ASSERT_EQ(file_length(stream), 16);
  // Setting the flag by hand tells the write that its region is locked already, so the write
  // releases it as it would after a held read.
  stream.hold_lock = true;
  ASSERT_TRUE(stream_seek(stream, 16));
  EXPECT_EQ(locked_write("tail", 4, 1, stream), 1u);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 16, 4));
  EXPECT_EQ(read_file(host()), "0123456789abcdeftail");
  // unlock_region gives a region back without writing.
  ASSERT_TRUE(lock_region(stream, 0, 2));
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 0, 2));
  unlock_region(stream, 0, 2);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 2));
  // A region another program holds is refused after the attempts.
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host(), 8, 1, -1));
  // The node has only byte 8, but a region is had whole or not at all, so the ten bytes from 0 to
  // 9 are refused.
  EXPECT_FALSE(lock_region(stream, 0, 10));
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::lock_busy);
}

TEST_F(SharedIoTest, APinnedRegionStaysLockedThroughItsReadsAndWrites) {
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  ASSERT_TRUE(pin_region(stream, 4, 4, WAIT_FOR::transfer));
  char buffer[4];
  // Both rounds must end alike: the write clears hold_lock whether or not it was set, but only
  // unpin_region gives up the pinned bytes.
  for (bool held : {false, true}) {
    stream.hold_lock = held;
    ASSERT_TRUE(stream_seek(stream, 4));
    ASSERT_EQ(locked_read(buffer, 4, 1, stream), 1u);
    ASSERT_TRUE(stream_seek(stream, 4));
    ASSERT_EQ(locked_write("PINS", 4, 1, stream), 1u);
    EXPECT_FALSE(stream.hold_lock);
    EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 4, 4)) << held;
  }
  // A transfer outside the pin locks and unlocks as always.
  ASSERT_TRUE(stream_seek(stream, 12));
  ASSERT_EQ(locked_write("TAIL", 4, 1, stream), 1u);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 12, 4));
  // Bytes 0 and 1 are free and outside the first pin, so the refusal comes from the pin already in
  // place, not from a lock conflict.
  EXPECT_FALSE(pin_region(stream, 0, 2, WAIT_FOR::transfer)) << "one pin at a time";
  unpin_region(stream);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 16));
  EXPECT_EQ(read_file(host()), "0123PINS89abTAIL");
  // A region another program holds cannot be pinned.
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host(), 5, 1, -1));
  EXPECT_FALSE(pin_region(stream, 4, 4, WAIT_FOR::transfer));
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::lock_busy);
}

// The deny-write lock covers the file past its end, so appends are shut out too. It is shared for
// a read-only stream and exclusive for a writable one, and it lasts until the close.
TEST_F(SharedIoTest, DenyWriteHoldsTheWholeFileWhileOpen) {
  ASSERT_EQ(shared_open(stream, dos().c_str(), "rb", SHARE_DENY_WRITE), OPEN_STATUS::ok);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 0, 1)) << "a node's write lock";
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 100, 1)) << "an append";
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 16, F_RDLCK)) << "readers may share";
  // Its own transfers neither lock again nor punch a hole in the file's lock.
  char buffer[4];
  ASSERT_TRUE(stream_seek(stream, 2));
  // Unlocking bytes 2 to 5 after this read would split the file's lock and open a gap there, so
  // the transfer must leave the locking to the open.
  EXPECT_EQ(locked_read(buffer, 4, 1, stream), 1u);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 2, 4));
  stream_close(stream);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host(), 0, 0));

  // A writer keeps readers out as well, and a busy file is refused like a
  // sharing conflict.
  ASSERT_EQ(shared_open(stream, dos().c_str(), "r+b", SHARE_DENY_WRITE), OPEN_STATUS::ok);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host(), 0, 1, F_RDLCK));
  stream_close(stream);
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host(), 12, 1, -1));
  EXPECT_EQ(shared_open(stream, dos().c_str(), "rb", SHARE_DENY_WRITE), OPEN_STATUS::refused);
  EXPECT_FALSE(stream.is_open);
  // The node still holds byte 12, yet this open succeeds: without deny-write, a busy region
  // matters when a transfer reaches it, not at the open.
  EXPECT_EQ(shared_open(stream, dos().c_str(), "rb", SHARE_DENY_NONE), OPEN_STATUS::ok);
}

}  // namespace
