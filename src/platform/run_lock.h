// One run at a time in a directory, and one per BBS: an exclusive lock on
// Glimra's own directory, and the same on the BBS main directory, each taken
// once and held until the process ends. The lock is on the directory itself,
// not on a file in it: no file is made in the BBS, and no lock is taken on
// any byte a BBS program reads, writes or locks (its programs lock byte
// ranges of their files, through fcntl, OFD or SMB locks, which flock never
// meets).
//
// What Linux guarantees for flock(2): the lock belongs to the open file
// description (kept open here for the life of the process, not inherited by
// programs it would start), conflicts with every other flock of the same
// directory through any other description, in any process, and is released
// by the kernel when the process ends, however it ends (a kill included):
// there is no lock file to leave behind. LOCK_NB never waits. Another
// path to the same directory (a link, a bind mount) is the same inode and
// the same lock.
//
// What it does not guarantee: flock does not see fcntl or OFD locks. On NFS
// it is emulated with a byte-range lock, which a directory cannot take
// (EBADF); on CIFS and FUSE file systems it may hold only on this machine or
// not at all. A program that does not lock is not stopped.
#pragma once

#include <string>

enum class [[nodiscard]] RUN_LOCK {
  held,         // this process holds it now
  busy,         // another process holds it
  unsupported,  // the file system cannot lock a directory; nothing is held
};

// Locks the current directory; `host_dir` gets its host path for messages,
// `error` the system's error when the result is `unsupported`.
RUN_LOCK lock_current_directory(std::string& host_dir, int& error);

// Who holds a run lock, as far as the host can tell (0 and "" when not).
struct RUN_HOLDER {
  long process = 0;
  std::string glimra_dir;  // the host path of the holder's own directory
};

// The BBS main directory, once the run is in it: the current directory,
// locked as above. A second Glimra on the same BBS, from another directory,
// through another drive mapping or a link, meets the same directory and is
// refused (`busy`, with `holder` filled as far as the host tells). When the
// BBS main directory is Glimra's own, the one lock covers both.
RUN_LOCK lock_bbs_directory(std::string& host_dir, RUN_HOLDER& holder, int& error);

// Whether a run holds the current directory now, asked with a shared lock
// that is let go at once: `held` here means free (nobody runs), `busy` that a
// run holds it. Changes nothing.
RUN_LOCK current_directory_lock_state(std::string& host_dir, int& error);
