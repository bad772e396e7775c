// Whether this process could change or create a file, asked without opening
// anything for writing: for a look that must change nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_file.h"

struct WRITE_ACCESS {
  std::string host_path;  // empty when the DOS path cannot be resolved
  bool exists = false;
  bool is_directory = false;
  // For a file that exists: it can be opened for writing. For one that does
  // not: its directory exists and a file can be created there.
  bool writable = false;
  int error = 0;          // the system's reason when not writable
  // What stands at the name when it is neither a regular file nor a
  // directory the run can use ("a FIFO", "a link that leads nowhere", ...).
  const char* stands = nullptr;
  // Of the file, or of the directory that would hold the new file.
  std::string owner;      // user name (or number) and group
  unsigned mode = 0;      // permission bits
};

// How the run will write the name.
enum class WRITE_KIND {
  update,   // opened for update, created when missing: a link is followed
  create,   // created or emptied by an open that never follows a link
  replace,  // a new file renamed over it: the directory is written, not the file
};

// The effective user's rights (as open() and rename() would judge them), a
// read-only mount included. Only a regular file can be updated or created;
// a directory is asked for as a directory (`exists`, `is_directory`).
WRITE_ACCESS host_write_access(const char* dos_path, WRITE_KIND kind = WRITE_KIND::update);

// What stands at a DOS path, asked without opening it: the name itself (a
// link not followed) and, for a link, what it leads to.
struct PATH_FACTS {
  std::string host_path;  // empty when the DOS path cannot be resolved
  bool exists = false;    // the name is there (a link that leads nowhere too)
  FILE_KIND kind = FILE_KIND::regular;    // of the name itself
  bool target_exists = false;             // what the name leads to is there
  FILE_KIND target_kind = FILE_KIND::regular;
  int64_t size = 0;       // of the target
  int64_t links = 1;      // names of the file itself (hard links), a link not followed
  int error = 0;          // why the name could not be looked at (not ENOENT)
};
PATH_FACTS host_path_facts(const char* dos_path);

// The running user as "name (uid N)".
std::string host_running_user();
