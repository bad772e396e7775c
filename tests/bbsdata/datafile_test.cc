/*
 * Checks DATAFILE, which reads and writes numbered records of a fixed size in a file shared with
 * other programs. The tests cover counting, opening, appending, fatal errors and record locks,
 * using a type of 1024 bytes and one of 8. Fatal errors end the process, so those cases run in a
 * forked child, and the parent checks its exit code, its screen and the file left behind. For the
 * lock tests a LOCK_HOLDER plays another node, while region_free tells whether a range of bytes is
 * locked. The lock tests rely on the retry times set in io_retry.
 */
#include "bbsdata/datafile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include "child_process.h"
#include "support/support.h"

namespace {

struct KB_RECORD {
  uint8_t bytes[1024];
};
// There is nothing to clear in this type. The tests that use it open, count and read, but write no
// record.
[[maybe_unused]] void normalise(KB_RECORD&) {}

// A record whose last byte is reserved: normalise() zeroes it.
struct SMALL_RECORD {
  // The text fills all seven bytes with no terminator, so the tests build strings from it with an
  // explicit length. With the reserved byte a record is 8 bytes, and record n starts at byte (n -
  // 1) * 8.
  char text[7];
  uint8_t reserved;
};
void normalise(SMALL_RECORD& r) { r.reserved = 0; }

class DatafileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    // Three tries 50 ms apart make a round of about 100 ms.
    io_retry = {3, 50};
    detect_share();
    // A failed ASSERT in SetUp keeps the test body from running, so missing locks are reported
    // here and not as puzzling failures later.
    ASSERT_EQ(share_loaded, 1) << "these tests need working record locks";
  }
  void TearDown() override { io_retry = RETRY_POLICY(); }
  TEMP_DIR dir;
  // host() and dos() name the same file: the first for the helpers that touch the disk directly,
  // the second for DATAFILE.
  std::string host(const char* name) { return dir / name; }
  std::string dos(const char* name) { return dos_of(dir / name); }
  static std::string upper(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return s;
  }
};

TEST_F(DatafileTest, CountIsWholeRecordsAndZeroWhenClosedOrEmpty) {
  // 2500 bytes are two records of 1024 and 452 bytes more, which do not count.
  write_file(host("f.dat"), std::string(2500, 'x'));
  write_file(host("e.dat"), "");
  struct CASE { const char* name; int32_t count; } cases[] = {{"f.dat", 2}, {"e.dat", 0}};
  for (const CASE& c : cases) {
    DATAFILE<KB_RECORD> file;
    EXPECT_EQ(file.count(), 0) << "closed";
    file.open(dos(c.name).c_str());
    EXPECT_EQ(file.count(), c.count) << c.name;
    // Finding the length must leave the stream where it was, at the start for a file just opened.
    EXPECT_EQ(stream_tell(file.stream), 0) << "count moved the position";
  }
}

TEST_F(DatafileTest, HoldsSeesRecordsAnotherProgramAppendedAfterTheOpen) {
  write_file(host("f.dat"), std::string(2048, 'x'));
  DATAFILE<KB_RECORD> file;
  EXPECT_FALSE(file.holds(1)) << "closed";
  file.open(dos("f.dat").c_str());
  EXPECT_TRUE(file.holds(2));
  EXPECT_FALSE(file.holds(3));
  // Records are numbered from 1, so 0 is not held even by a file with records.
  EXPECT_FALSE(file.holds(0));
  // A node appends one record and a piece of the next after the open.
  write_file(host("f.dat"), std::string(3072 + 100, 'y'));
  EXPECT_TRUE(file.holds(3)) << "the length known at the open is not the end";
  EXPECT_FALSE(file.holds(4)) << "a partial record is not a record";
  file.read(3);
  EXPECT_EQ(file.record.bytes[0], 'y');
}

TEST_F(DatafileTest, OpenUpperCasesThePathAndCreatesAMissingFile) {
  DATAFILE<KB_RECORD> file;
  std::string path = dos("users.dat");
  // The drive letter is made lower case too, so the whole path has to be converted.
  path[0] = 'c';
  file.open(path.c_str());
  EXPECT_EQ(std::string(file.path), upper(path));
  EXPECT_TRUE(file.is_open);
  EXPECT_TRUE(file_present(host("USERS.DAT"))) << "created as upper-cased";
  EXPECT_EQ(file.count(), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_FALSE(file.is_open);
  EXPECT_EQ(file.close(), 0) << "closing a closed file";
}

TEST_F(DatafileTest, WriteAppendsNormalisesAndReadsBack) {
  DATAFILE<SMALL_RECORD> file;
  file.open(dos("s.dat").c_str());
  for (int i = 1; i <= 3; ++i) {
    // Fills the reserved byte as well, so the zero found in the file later can only come from
    // normalise().
    std::memset(&file.record, 'a' + i, sizeof file.record);
    // Writing to the number after the last record is how a file grows by one.
    file.write(file.count() + 1);
    EXPECT_EQ(file.count(), i);
  }
  std::string bytes = read_file(host("S.DAT"));
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("bbbbbbb") + '\0') << "reserved byte kept";
  file.read(2);
  EXPECT_EQ(std::string(file.record.text, 7), "ccccccc");
  // The buffer survives close and reopen.
  file.close();
  file.open(dos("s.dat").c_str());
  // The buffer still holds record 2 from the read above, so changing one character and writing
  // gives Zcccccc at bytes 8 to 14.
  file.record.text[0] = 'Z';
  file.write(2);
  EXPECT_EQ(read_file(host("S.DAT")).substr(8, 8), std::string("Zcccccc") + '\0');
}

// The calls run in the test process itself: one that treated a closed file as fatal would end the
// whole test program.
TEST_F(DatafileTest, ClosedFileIgnoresReadWriteAndCheck) {
  DATAFILE<SMALL_RECORD> file;
  file.read(1);
  file.write(1);
  file.check(1);
  EXPECT_EQ(file.count(), 0);
}

TEST_F(DatafileTest, FatalErrorsNameTheFileAndEndWithCodeOne) {
  write_file(host("two.dat"), std::string(16, 'r'));
  const std::string upper_two = upper(dos("two.dat"));
  // A length no 32-bit count can hold: counted as 0 it would look empty.
  write_file(host("huge.dat"), "");
  // 3 << 30 is 3 GB, above the 2147483647 that an int32_t can hold. Extending an empty file this
  // way writes no data.
  ASSERT_EQ(truncate(host("huge.dat").c_str(), off_t(3) << 30), 0);
  struct CASE {
    const char* what;
    std::string path;
    // The step that should fail after the open. The missing directory needs none, since the open
    // itself ends the run.
    void (*body)(DATAFILE<SMALL_RECORD>& f);
    std::string expected;
  } cases[] = {
      {"check on an empty file", dos("empty.dat"), [](DATAFILE<SMALL_RECORD>& f) { f.check(1); },
       "Possibly Corrupted Data File: " + upper(dos("empty.dat"))},
      {"read past the end", dos("two.dat"), [](DATAFILE<SMALL_RECORD>& f) { f.read(3); },
       "Unable to read record 3 of " + upper_two + ": it lies past the end of the file"},
      {"record 0", dos("two.dat"), [](DATAFILE<SMALL_RECORD>& f) { f.write(0); },
       "Unable to write record 0 of " + upper_two + ": records are numbered from 1"},
      {"length past 2 GB", dos("huge.dat"), [](DATAFILE<SMALL_RECORD>& f) { (void)f.count(); },
       "Unable to read the length of " + upper(dos("huge.dat")) + ": it is larger than 2 GB"},
      {"missing directory", dos("none") + "\\x.dat", [](DATAFILE<SMALL_RECORD>&) {},
       "Unable to open: " + upper(dos("none")) + "\\X.DAT"},
  };
  for (const CASE& c : cases) {
    CHILD_RESULT r = run_in_child([&] {
      DATAFILE<SMALL_RECORD> f;
      f.open(c.path.c_str());
      c.body(f);
    });
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(screen_text(r.out), c.expected) << c.what;
  }
  // two.dat holds records 1 and 2; neither the read of record 3 nor the write to record 0 may have
  // changed it.
  EXPECT_EQ(read_file(host("two.dat")), std::string(16, 'r')) << "nothing written";
}

TEST_F(DatafileTest, AWriteTheDiskRefusesEndsAfterOneReopen) {
  write_file(host("g.dat"), std::string(16, 'g'));
  std::string path = dos("g.dat");
  CHILD_RESULT r = run_in_child([&] {
    // The file may not grow past 20 bytes: record 3 can only be written in part.
    signal(SIGXFSZ, SIG_IGN);
    // Record 3 covers bytes 16 to 23, so four of its eight bytes fit under the limit. With the
    // signal ignored, the write fails with an error instead of killing the process. The limit is
    // set in the child because a lowered hard limit cannot normally be raised again.
    struct rlimit limit = {20, 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    DATAFILE<SMALL_RECORD> f;
    f.open(path.c_str());
    std::memset(&f.record, 'n', sizeof f.record);
    f.write(3);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out),
            "Unable to write record 3 of " + upper(path) + ": the file would grow too large");
  // The four bytes that fit are taken back: no part of record 3 is left.
  EXPECT_EQ(read_file(host("g.dat")), std::string(16, 'g'));
}

TEST_F(DatafileTest, LongPathIsNeverOpenedCut) {
  // 93 characters in all. The expected message is checked only at its start, as the path is too
  // long for one row of the screen.
  std::string path = "C:\\" + std::string(90, 'A');
  CHILD_RESULT r = run_in_child([&] {
    DATAFILE<SMALL_RECORD> f;
    f.open(path.c_str());
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out).rfind("Path too long: C:\\AAAA", 0), 0u) << r.out;
}

TEST_F(DatafileTest, WaitsForANodeThatReleasesItsRecord) {
  write_file(host("w.dat"), std::string(8, '1') + std::string(8, '2'));
  // 40 tries 25 ms apart wait for nearly a second, well beyond the 300 ms for which the node keeps
  // its lock.
  io_retry = {40, 25};
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host("w.dat"), 8, 8, 300));
  DATAFILE<SMALL_RECORD> file;
  file.open(dos("w.dat").c_str());
  // Shows that the lock is still there just before the read, so the read really has to wait.
  EXPECT_FALSE(LOCK_HOLDER::region_free(host("w.dat"), 8, 8)) << "the node holds it";
  file.read(2);
  EXPECT_EQ(std::string(file.record.text, 7), "2222222");
  EXPECT_TRUE(LOCK_HOLDER::region_free(host("w.dat"), 8, 8)) << "the read left its lock";
}

TEST_F(DatafileTest, GivesUpOnARecordThatStaysLocked) {
  write_file(host("l.dat"), std::string(16, 'q'));
  LOCK_HOLDER node;
  // The lock covers record 2, bytes 8 to 15, and has no time limit, so the write has to give up by
  // itself.
  ASSERT_TRUE(node.start(host("l.dat"), 8, 8, -1));
  std::string path = dos("l.dat");
  CHILD_RESULT r = run_in_child([&] {
    DATAFILE<SMALL_RECORD> f;
    f.open(path.c_str());
    f.record.text[0] = 'X';
    f.write(2);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out), "Record 2 of " + upper(path) + " stayed locked by another program");
  EXPECT_EQ(read_file(host("l.dat")), std::string(16, 'q'));
  // A record beside it is free.
  DATAFILE<SMALL_RECORD> file;
  // The node still has its lock, yet record 1 can be read: locks cover single records, not the
  // file.
  file.open(path.c_str());
  file.read(1);
  EXPECT_EQ(file.record.text[0], 'q');
}

TEST_F(DatafileTest, HeldReadKeepsOthersOutUntilTheWrite) {
  write_file(host("h.dat"), std::string(16, 'a'));
  DATAFILE<SMALL_RECORD> file;
  file.open(dos("h.dat").c_str());
  // Reads record 2 and keeps its lock, so that no other program can change the record between this
  // read and the write. The write of the same record drops the lock; release_held does so when
  // nothing is to be written.
  file.read_held(2);
  EXPECT_TRUE(file.stream.hold_lock);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host("h.dat"), 8, 8));
  EXPECT_TRUE(LOCK_HOLDER::region_free(host("h.dat"), 0, 8));
  file.record.text[0] = 'B';
  file.write(2);
  EXPECT_FALSE(file.stream.hold_lock);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host("h.dat"), 8, 8));
  // The file is read here only after the lock has gone. With POSIX record locks, closing any
  // descriptor of a file drops all the locks the process has on it, so reading it earlier could
  // end the hold.
  EXPECT_EQ(read_file(host("h.dat"))[8], 'B');

  file.read_held(1);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host("h.dat"), 0, 8));
  file.release_held();
  EXPECT_FALSE(file.stream.hold_lock);
  EXPECT_TRUE(LOCK_HOLDER::region_free(host("h.dat"), 0, 8));
}

TEST_F(DatafileTest, HeldReadThatWaitedLeavesOnlyItsOwnLock) {
  write_file(host("r.dat"), std::string(16, 'a'));
  // A round (100 ms) is shorter than the node's hold, so reopens happen; the
  // five rounds (500 ms) outlast it with room for a loaded machine.
  io_retry = {3, 50};
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(host("r.dat"), 8, 8, 200));
  DATAFILE<SMALL_RECORD> file;
  file.open(dos("r.dat").c_str());
  file.read_held(2);
  // Waits for the node to finish, so that the lock seen next can only be the one this test holds.
  node.wait();
  EXPECT_TRUE(file.stream.hold_lock);
  EXPECT_FALSE(LOCK_HOLDER::region_free(host("r.dat"), 8, 8));
  file.release_held();
  EXPECT_TRUE(LOCK_HOLDER::region_free(host("r.dat"), 8, 8));
  // Offset 0 with length 0 means the whole file in POSIX locking, so this also finds a lock left
  // elsewhere by one of the reopens.
  EXPECT_TRUE(LOCK_HOLDER::region_free(host("r.dat"), 0, 0));
}

}  // namespace
