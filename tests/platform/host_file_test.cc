/*
 * Drives the host file calls with DOS-style paths on real files under root, then checks the
 * outcome from the host side by bytes, mode bits and locks. The transfer, time and lock tests
 * first open a HOST_FILE and pass it to the later calls, which report through their result and
 * through last_errno in that same object. The lock tests set such an opening against a lock held
 * elsewhere, in both directions. Moves and removals take paths instead of an open file, and a move
 * explains its failure as text in the caller's buffer. Errno wording is checked last, without the
 * drive fixture.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_paths.h"
#include "support/drive_c.h"
#include "support/posix_locks.h"
#include "support/support.h"

namespace {

// Adds nothing to its base; it gives the tests their group name, and the root directory they build
// paths from is inherited.
class HostFile : public DRIVE_C_TEST {};

TEST_F(HostFile, OpenOutcomes) {
  make_dirs(root + "/MWORK");
  write_file(root + "/MWORK/USERS.DAT", "data");
  const std::string fifo = root + "/PIPE";
  // Nobody holds the other end of this FIFO, so a plain blocking open for reading would wait for a
  // writer that does not come.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Links: one the sysop made to a BBS file, one to a device, one to nothing.
  ASSERT_EQ(symlink((root + "/MWORK/USERS.DAT").c_str(), (root + "/LINK").c_str()), 0);
  // The same link gives two answers below: reading or updating follows it and finds a device,
  // while "wb" stops at the link itself and reports a symlink.
  ASSERT_EQ(symlink("/dev/zero", (root + "/ZERO").c_str()), 0);
  // The directory has to exist: creating NEW through the dangling link would then succeed, so its
  // absence at the end shows that the open refused, not that the path was impossible.
  make_dirs(root + "/OUTSIDE");
  ASSERT_EQ(symlink((root + "/OUTSIDE/NEW").c_str(), (root + "/DANGLE").c_str()), 0);
  struct CASE {
    const char* path;
    const char* mode;
    OPEN_STATUS status;
    int error;  // expected last_errno, 0 when any
    // The default also serves the rows that fail without being not_file: a missing file or a bad
    // path must leave the kind at regular.
    FILE_KIND kind = FILE_KIND::regular;
  };
  // A file used as a directory (ENOTDIR) counts as missing just like an absent name (ENOENT), and
  // "wb" does not create the absent directory NWORK. A mode outside the accepted set, such as "a",
  // gives bad_path, the same status as an unmapped drive.
  const CASE cases[] = {
      {"mwork\\users.dat", "rb", OPEN_STATUS::ok, 0},
      {"MWORK\\USERS.DAT", "r+b", OPEN_STATUS::ok, 0},
      {"MWORK\\USERS.IDX", "rb", OPEN_STATUS::missing, ENOENT},
      {"MWORK\\USERS.IDX", "r+b", OPEN_STATUS::missing, ENOENT},
      {"NWORK\\DOORS.TMP", "wb", OPEN_STATUS::missing, ENOENT},
      {"MWORK\\USERS.DAT\\X", "rb", OPEN_STATUS::missing, ENOTDIR},
      {"MWORK", "rb", OPEN_STATUS::not_file, EISDIR, FILE_KIND::directory},
      {"MWORK", "r+b", OPEN_STATUS::not_file, EISDIR, FILE_KIND::directory},
      {"MWORK", "wb", OPEN_STATUS::not_file, 0, FILE_KIND::directory},
      // Refused at once, not hung.
      {"PIPE", "rb", OPEN_STATUS::not_file, 0, FILE_KIND::fifo},
      {"PIPE", "wb", OPEN_STATUS::not_file, 0, FILE_KIND::fifo},
      {"ZERO", "rb", OPEN_STATUS::not_file, 0, FILE_KIND::device},
      {"ZERO", "r+b", OPEN_STATUS::not_file, 0, FILE_KIND::device},
      // Read and updated through a link, never created, emptied or replaced.
      {"LINK", "rb", OPEN_STATUS::ok, 0},
      {"LINK", "r+b", OPEN_STATUS::ok, 0},
      {"LINK", "wb", OPEN_STATUS::not_file, 0, FILE_KIND::symlink},
      {"LINK", "w+b", OPEN_STATUS::not_file, 0, FILE_KIND::symlink},
      {"ZERO", "wb", OPEN_STATUS::not_file, 0, FILE_KIND::symlink},
      {"DANGLE", "c+b", OPEN_STATUS::not_file, 0, FILE_KIND::symlink},
      {"DANGLE", "r+b", OPEN_STATUS::missing, ENOENT},
      {"Q:\\USERS.DAT", "rb", OPEN_STATUS::bad_path, 0},
      {"MWORK\\USERS.DAT", "a", OPEN_STATUS::bad_path, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    HOST_FILE file;
    EXPECT_EQ(host_open(file, c.path, c.mode), c.status);
    if (c.status == OPEN_STATUS::ok) {
      EXPECT_GE(file.fd, 0);
      // Without this flag a program started by exec would inherit the descriptor and keep the file
      // open after host_close here.
      EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
    } else {
      EXPECT_EQ(file.fd, -1);
      if (c.error != 0) {
        EXPECT_EQ(file.last_errno, c.error);
      }
      EXPECT_EQ(file.kind, c.kind);
    }
    // Runs after refused opens as well: closing an object whose fd is -1 must return 0.
    EXPECT_EQ(host_close(file), 0);
  }
  // A "wb" that followed LINK would have emptied this file before any status came back, so the
  // contents are checked as well as the status.
  EXPECT_EQ(read_file(root + "/MWORK/USERS.DAT"), "data");
  EXPECT_FALSE(file_present(root + "/OUTSIDE/NEW"));
}

TEST_F(HostFile, UnreadableFileIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_file(root + "/SECRET.DAT", "x");
  // Mode 0 takes the read right even from the owner, so the host's open answers EACCES.
  ASSERT_EQ(chmod((root + "/SECRET.DAT").c_str(), 0), 0);
  HOST_FILE file;
  // Said at once: waiting does not give the permission.
  EXPECT_EQ(host_open(file, "SECRET.DAT", "rb"), OPEN_STATUS::failed);
  EXPECT_EQ(file.last_errno, EACCES);
}

// Out of descriptors, or a socket in the file's place: neither clears by
// waiting, so neither is the "try again" status.
TEST_F(HostFile, WhatWaitingCannotMendIsNotRefused) {
  write_file(root + "/USERS.DAT", "data");
  const std::string socket_path = root + "/SOCKET";
  // Binding the socket is what creates the file named SOCKET; the open under test then meets a
  // socket where a data file is expected.
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  // The size + 1 copies the terminating NUL too, which is why the length check before it demands
  // strictly less than sun_path.
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  HOST_FILE file;
  EXPECT_EQ(host_open(file, "SOCKET", "r+b"), OPEN_STATUS::not_file);
  EXPECT_EQ(file.kind, FILE_KIND::socket);
  close(listener);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor number is how many are open below it.
  int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  close(probe);
  struct rlimit tight = saved;
  // The soft limit is one above the highest number a descriptor may have. With 0 to 4 open the
  // probe got 5, and a limit of 5 leaves no number to hand out.
  tight.rlim_cur = rlim_t(probe);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Status and errno are kept in locals and the limit is put back before they are judged, so that
  // reporting a failure, and the tests that follow, have descriptors again.
  const OPEN_STATUS status = host_open(file, "USERS.DAT", "rb");
  const int error = file.last_errno;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(status, OPEN_STATUS::failed);
  EXPECT_EQ(error, EMFILE);
  EXPECT_STREQ(host_failure_text(file), "too many files are open");
}

TEST_F(HostFile, TransfersAndModes) {
  write_file(root + "/OLD.DAT", "old contents");
  HOST_FILE file;
  ASSERT_EQ(host_open(file, "OLD.DAT", "wb"), OPEN_STATUS::ok);  // empties it
  EXPECT_FALSE(file.readable);
  EXPECT_TRUE(file.writable);
  int64_t length = -1;
  ASSERT_TRUE(host_length(file, length));
  EXPECT_EQ(length, 0);
  // The arguments after the buffer are the byte count and then the position in the file; no file
  // pointer is carried from one call to the next.
  EXPECT_EQ(host_write_at(file, "ABCDEFGH", 8, 0), 8u);
  EXPECT_EQ(host_write_at(file, "xy", 2, 10), 2u);  // leaves a hole of NULs
  ASSERT_TRUE(host_length(file, length));
  // The end is the highest byte written, 10 + 2 = 12, so the two untouched bytes 8 and 9 count.
  EXPECT_EQ(length, 12);
  EXPECT_TRUE(host_flush(file));
  EXPECT_EQ(host_close(file), 0);
  // The explicit length 12 is needed: built from the literal alone, the string would stop at the
  // first NUL, after eight characters.
  EXPECT_EQ(read_file(root + "/OLD.DAT"), std::string("ABCDEFGH\0\0xy", 12));

  ASSERT_EQ(host_open(file, "OLD.DAT", "rb"), OPEN_STATUS::ok);
  char buffer[16] = {};
  EXPECT_EQ(host_read_at(file, buffer, 4, 2), 4u);
  EXPECT_EQ(std::string(buffer, 4), "CDEF");
  // Cleared first because the count alone does not tell the end of the file from an error; a
  // caller needs last_errno for that. Reading 16 bytes at 8 of a 12-byte file gives 4 with errno
  // still 0.
  file.last_errno = 0;
  EXPECT_EQ(host_read_at(file, buffer, 16, 8), 4u);  // short at the end, no error
  EXPECT_EQ(file.last_errno, 0);
  EXPECT_EQ(host_read_at(file, buffer, 4, 100), 0u);
  EXPECT_EQ(host_write_at(file, "z", 1, 0), 0u);  // read-only
  EXPECT_EQ(file.last_errno, EBADF);
  EXPECT_EQ(host_close(file), 0);
  EXPECT_EQ(host_close(file), 0);  // a second close does nothing

  // "w+b" creates the missing file and, unlike "wb" above, lets the same opening read back what it
  // wrote.
  ASSERT_EQ(host_open(file, "NEW.DAT", "w+b"), OPEN_STATUS::ok);
  EXPECT_TRUE(file.readable);
  EXPECT_EQ(host_write_at(file, "rec1", 4, 0), 4u);
  EXPECT_EQ(host_read_at(file, buffer, 4, 0), 4u);
  EXPECT_EQ(std::string(buffer, 4), "rec1");
  EXPECT_EQ(host_close(file), 0);
  struct stat st;
  ASSERT_EQ(stat((root + "/NEW.DAT").c_str(), &st), 0);
}

TEST_F(HostFile, TimesRoundTrip) {
  write_file(root + "/NODE.DAT", "n");
  HOST_FILE file;
  ASSERT_EQ(host_open(file, "NODE.DAT", "r+b"), OPEN_STATUS::ok);
  HOST_TIME set;
  set.seconds = 820454400;  // 1996-01-01
  // A non-zero part below the second shows that it is stored and returned too; the file system
  // must keep times to the nanosecond for this to hold.
  set.nanoseconds = 500;
  ASSERT_TRUE(host_set_time(file, set));
  EXPECT_EQ(host_write_at(file, "m", 1, 0), 1u);  // a write would move it...
  ASSERT_TRUE(host_set_time(file, set));          // ...so the BBS sets it back
  HOST_TIME got;
  ASSERT_TRUE(host_get_time(file, got));
  EXPECT_EQ(got.seconds, set.seconds);
  EXPECT_EQ(got.nanoseconds, set.nanoseconds);
  // The nanosecond part must stay below 1000000000. Two seconds' worth is refused, not carried
  // over into the seconds.
  set.nanoseconds = 2000000000;
  EXPECT_FALSE(host_set_time(file, set));
  EXPECT_EQ(host_close(file), 0);
}

// ---- Locks seen from another process -------------------------------------

bool refused(int result) { return result == EAGAIN || result == EACCES; }

TEST_F(HostFile, LockProbeTriesWhereTheFileIsAndLeavesItAsItWas) {
  make_dirs(root + "/MWORK");
  write_file(root + "/SYSDAT1.DAT", "system");
  const std::string fifo = root + "/MWORK/USERS.DAT";
  // The FIFO stands under a data file's name, so the probe has to look at what the file is and
  // cannot go by its name.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct CASE { const char* path; LOCK_PROBE probe; } cases[] = {
      {"SYSDAT1.DAT", LOCK_PROBE::works},
      {"MISSING.DAT", LOCK_PROBE::not_tried},
      {"MWORK", LOCK_PROBE::not_tried},            // a directory
      {"MWORK\\USERS.DAT", LOCK_PROBE::not_tried},  // a FIFO is never opened for it
  };
  for (const CASE& c : cases) {
    // Starts at -1 so that the 0 expected below proves the probe sets it, even when it did not try
    // a lock.
    int error = -1;
    EXPECT_EQ(host_probe_locks(c.path, error), c.probe) << c.path;
    EXPECT_EQ(error, 0) << c.path;
  }
  EXPECT_EQ(read_file(root + "/SYSDAT1.DAT"), "system");
  EXPECT_FALSE(file_present(root + "/MISSING.DAT"));
  EXPECT_TRUE(LOCK_HOLDER::region_free(root + "/SYSDAT1.DAT", 0, 0)) << "a lock was left";
  // A node's lock on the probed byte shows just as well that locks work.
  LOCK_HOLDER node;
  // Position 0 with length 0 reaches to the end of the file, so whichever byte the probe picks is
  // held.
  ASSERT_TRUE(node.start(root + "/SYSDAT1.DAT", 0, 0, -1));
  int error = -1;
  EXPECT_EQ(host_probe_locks("SYSDAT1.DAT", error), LOCK_PROBE::works);
}

TEST_F(HostFile, OtherProcessesPosixLockMakesOursBusy) {
  const std::string path = root + "/USERS.DAT";
  write_file(path, std::string(400, 'u'));
  LOCK_HOLDER holder;
  holder.start(path, 100, 100, -1);  // bytes 100..199
  // Without a running holder the rows expecting busy would fail for a reason unrelated to
  // host_lock.
  ASSERT_GT(holder.pid, 0);
  HOST_FILE file;
  ASSERT_EQ(host_open(file, "USERS.DAT", "r+b"), OPEN_STATUS::ok);
  struct CASE {
    int64_t position, length;
    bool exclusive;
    LOCK_STATUS status;
  };
  // The held range is 100 to 199, and the rows test its edges. 90+20 reaches 109 and overlaps, and
  // 199+1 is the last held byte; 200+50 starts just behind it and 0+100 ends at 99, so both are
  // granted. The shared request is busy too, since the holder's lock is exclusive.
  const CASE cases[] = {
      {150, 10, true, LOCK_STATUS::busy},   {90, 20, true, LOCK_STATUS::busy},
      {199, 1, true, LOCK_STATUS::busy},    {100, 100, false, LOCK_STATUS::busy},
      {0, 0, true, LOCK_STATUS::busy},      // to the end covers it
      {200, 50, true, LOCK_STATUS::locked}, {0, 100, true, LOCK_STATUS::locked},
      {300, 0, false, LOCK_STATUS::locked},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + "+" + std::to_string(c.length));
    LOCK_STATUS status = host_lock(file, c.position, c.length, c.exclusive);
    EXPECT_EQ(status, c.status);
    if (status == LOCK_STATUS::busy) {
      // POSIX allows either EAGAIN or EACCES for a conflicting lock, so both are accepted.
      EXPECT_TRUE(refused(file.last_errno));
    }
    if (status == LOCK_STATUS::locked) {
      EXPECT_TRUE(host_unlock(file, c.position, c.length));
    }
  }
  holder.stop();
  // The range that was busy a moment ago is granted on the same opening once the holder has gone,
  // so a refusal leaves the file usable for another try.
  EXPECT_EQ(host_lock(file, 100, 100, true), LOCK_STATUS::locked);
  EXPECT_EQ(host_close(file), 0);
}

// The lock belongs to the opening and not to the process: a second opening in this very process is
// refused, and closing that one does not release the first one's lock.
TEST_F(HostFile, OurLockStopsOtherProcesses) {
  const std::string path = root + "/MCONF.DAT";
  write_file(path, std::string(400, 'm'));
  HOST_FILE file;
  ASSERT_EQ(host_open(file, "MCONF.DAT", "r+b"), OPEN_STATUS::ok);
  ASSERT_EQ(host_lock(file, 100, 100, true), LOCK_STATUS::locked);
  EXPECT_TRUE(refused(try_posix_lock(path, 150, 1, F_WRLCK)));
  EXPECT_TRUE(refused(try_posix_lock(path, 150, 1, F_RDLCK)));
  // Byte 200 is the first one past the locked range 100 to 199.
  EXPECT_EQ(try_posix_lock(path, 200, 10, F_WRLCK), 0);

  // Closing another opening of the same file keeps our lock (a classic POSIX
  // lock would be gone now).
  HOST_FILE other;
  ASSERT_EQ(host_open(other, "MCONF.DAT", "rb"), OPEN_STATUS::ok);
  EXPECT_EQ(host_lock(other, 150, 1, false), LOCK_STATUS::busy);  // another description
  EXPECT_EQ(host_close(other), 0);
  EXPECT_TRUE(refused(try_posix_lock(path, 150, 1, F_WRLCK)));

  // The file stays open here, so it is the unlock, not a close, that frees the range.
  ASSERT_TRUE(host_unlock(file, 100, 100));
  EXPECT_EQ(try_posix_lock(path, 150, 1, F_WRLCK), 0);

  // A shared lock lets others read-lock but not write-lock.
  ASSERT_EQ(host_lock(file, 0, 0, false), LOCK_STATUS::locked);
  EXPECT_EQ(try_posix_lock(path, 10, 10, F_RDLCK), 0);
  EXPECT_TRUE(refused(try_posix_lock(path, 10, 10, F_WRLCK)));

  // Closing releases everything.
  EXPECT_EQ(host_close(file), 0);
  EXPECT_EQ(try_posix_lock(path, 0, 0, F_WRLCK), 0);
}

TEST_F(HostFile, LockArgumentsAndClosedFiles) {
  write_file(root + "/A.DAT", "a");
  HOST_FILE file;
  EXPECT_EQ(host_lock(file, 0, 1, true), LOCK_STATUS::failed);  // never opened
  ASSERT_EQ(host_open(file, "A.DAT", "rb"), OPEN_STATUS::ok);
  EXPECT_EQ(host_lock(file, -1, 1, false), LOCK_STATUS::failed);
  EXPECT_EQ(host_lock(file, 0, -5, false), LOCK_STATUS::failed);
  // The host grants a write lock only on a descriptor open for writing, hence EBADF; the shared
  // lock that follows succeeds on the same opening.
  EXPECT_EQ(host_lock(file, 0, 1, true), LOCK_STATUS::failed);  // write lock on read-only
  EXPECT_EQ(file.last_errno, EBADF);
  EXPECT_EQ(host_lock(file, 0, 1, false), LOCK_STATUS::locked);
  EXPECT_EQ(host_close(file), 0);
  char buffer[1];
  // After the close a read moves no bytes and the length call returns false.
  EXPECT_EQ(host_read_at(file, buffer, 1, 0), 0u);
  int64_t length = 0;
  EXPECT_FALSE(host_length(file, length));
}

// ---- Remove and move ------------------------------------------------------

TEST_F(HostFile, RemoveAndMove) {
  make_dirs(root + "/TRIBBS/DISPLAY");
  write_file(root + "/ANNIV.BBS", "new report");
  write_file(root + "/TRIBBS/DISPLAY/ANNIV.BBS", "last month");
  // Filled beforehand so that the empty string after a successful move proves that host_move
  // clears the buffer.
  char reason[80] = "untouched";
  EXPECT_TRUE(host_move("anniv.bbs", "C:\\TRIBBS\\DISPLAY\\ANNIV.BBS", reason, sizeof reason));
  EXPECT_STREQ(reason, "");
  EXPECT_EQ(read_file(root + "/TRIBBS/DISPLAY/ANNIV.BBS"), "new report");
  EXPECT_FALSE(file_present(root + "/ANNIV.BBS"));

  write_file(root + "/ANNIV.BBS", "again");
  struct CASE {
    const char* from;
    const char* to;
    const char* reason;
  };
  // The rows fail on either side: a target directory, drive or name that cannot be used, then a
  // source that is absent or is a directory. A target that is itself a directory is refused; the
  // file is not moved into it.
  const CASE failures[] = {
      {"ANNIV.BBS", "C:\\TRIBBS\\NODISPLAY\\ANNIV.BBS", "the directory does not exist"},
      {"ANNIV.BBS", "Q:\\ANNIV.BBS", "the drive is not mapped to a host directory"},
      {"ANNIV.BBS", "C:\\TRIBBS\\DISPLAY", "a directory of that name is in the way"},
      {"NOTHERE.BBS", "C:\\TRIBBS\\DISPLAY\\X.BBS", "the file does not exist"},
      {"TRIBBS", "C:\\ELSEWHERE", "it is a directory, not a file"},
  };
  for (const CASE& c : failures) {
    SCOPED_TRACE(c.to);
    EXPECT_FALSE(host_move(c.from, c.to, reason, sizeof reason));
    EXPECT_STREQ(reason, c.reason);
    EXPECT_EQ(read_file(root + "/ANNIV.BBS"), "again");  // the source stays
  }
  // Five bytes hold four characters and the NUL, so the reason is cut to "the " with its blank.
  char tiny[5];
  EXPECT_FALSE(host_move("ANNIV.BBS", "C:\\NO\\X", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "the ");
  // A caller that does not want the reason passes null with size 0, and the move still reports its
  // failure.
  EXPECT_FALSE(host_move("ANNIV.BBS", "C:\\NO\\X", nullptr, 0));

  EXPECT_TRUE(host_remove("anniv.bbs"));
  EXPECT_FALSE(file_present(root + "/ANNIV.BBS"));
  EXPECT_FALSE(host_remove("ANNIV.BBS"));
  EXPECT_FALSE(host_remove("Q:\\ANNIV.BBS"));
}

TEST_F(HostFile, MoveAcrossFileSystemsCopies) {
  struct stat here, shm;
  // A plain rename works only within one file system. Equal st_dev values would mean it succeeds,
  // and the copying path would go untested.
  if (stat("/dev/shm", &shm) != 0 || stat(root.c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  char pattern[] = "/dev/shm/glimra-move-XXXXXX";
  if (mkdtemp(pattern) == nullptr) GTEST_SKIP() << "cannot write /dev/shm";
  std::string other = pattern;
  make_dirs(other + "/DISPLAY");
  write_file(other + "/DISPLAY/ANNIV.BBS", "old");
  // The variable must be set before dos_init, which reads the drive mapping; only then does D:
  // lead to the second file system.
  setenv("GLIMRA_DRIVE_D", other.c_str(), 1);
  std::string message;
  ASSERT_TRUE(dos_init(message)) << message;

  write_file(root + "/ANNIV.BBS", std::string(100000, 'r'));
  // The mode is set explicitly so that the check on the moved file shows it was carried over with
  // the contents.
  ASSERT_EQ(chmod((root + "/ANNIV.BBS").c_str(), 0640), 0);
  char reason[80] = "";
  EXPECT_TRUE(host_move("ANNIV.BBS", "D:\\DISPLAY\\ANNIV.BBS", reason, sizeof reason)) << reason;
  EXPECT_EQ(read_file(other + "/DISPLAY/ANNIV.BBS"), std::string(100000, 'r'));
  EXPECT_FALSE(file_present(root + "/ANNIV.BBS"));
  struct stat st;
  ASSERT_EQ(stat((other + "/DISPLAY/ANNIV.BBS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // The source may go only once its copy is in place, so a move that fails on the missing
  // directory has to leave it whole.
  write_file(root + "/ANNIV.BBS", "kept");
  EXPECT_FALSE(host_move("ANNIV.BBS", "D:\\MISSING\\ANNIV.BBS", reason, sizeof reason));
  EXPECT_STREQ(reason, "the directory does not exist");
  EXPECT_EQ(read_file(root + "/ANNIV.BBS"), "kept");

  // This directory lies outside root and is removed by hand, from the inside out because rmdir
  // takes only empty directories.
  unlink((other + "/DISPLAY/ANNIV.BBS").c_str());
  rmdir((other + "/DISPLAY").c_str());
  rmdir(other.c_str());
}

}  // namespace

// The host's own words come before the ones every host shares; an errno
// neither names keeps the system's text.
TEST(ErrnoText, HostWordsSharedWordsAndTheRest) {
  // Several codes may share one wording: a full disk and an exhausted quota read the same, and
  // ENOTDIR reads as a directory that does not exist.
  const struct {
    int error;
    const char* words;
  } cases[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "the disk is full"},
      {EBUSY, "the file is in use"},
      {ETXTBSY, "the file is in use"},
      {EOVERFLOW, "it is larger than 2 GB"},
      {ENOTDIR, "the directory does not exist"},
      {EPERM, "permission denied"},
      {EBADF, "the file is not open for it"},
  };
  for (const auto& c : cases) EXPECT_STREQ(errno_text(c.error), c.words) << c.error;
  EXPECT_STREQ(errno_text(ENOLCK), strerror(ENOLCK));
  EXPECT_STREQ(errno_text(EXDEV), strerror(EXDEV));
}
