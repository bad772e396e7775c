// Small files of the program's own (the run marker), read whole and replaced
// whole: a kill or a power cut at any moment leaves the old file or the new
// one, never an empty or a partial one.
//
// What the host guarantees: rename() over an existing name is atomic (any
// opener sees the old file or the new one); fsync() of the new file before
// the rename and of the directory after it makes both survive a power cut on
// the usual Linux file systems. What it does not: a network file system may
// commit the rename later than it says, and a file system without fsync of
// directories (some FUSE ones) may lose the rename, never the old file.
#pragma once

#include <cstddef>
#include <string>

// A file and the temporary name beside it, found once, so that a later
// change of the current directory does not move them.
struct WHOLE_FILE_PLACE {
  std::string path, temp;  // host paths
};
[[nodiscard]] bool whole_file_place(const char* dos_path, const char* temp_dos_path,
                                    WHOLE_FILE_PLACE& place);

struct WHOLE_FILE {
  bool known = false;    // read completely, or found absent
  bool present = false;
  std::string bytes;
  unsigned mode = 0;     // its permission bits
};

// Reads the file whole when it is not longer than max_size; false (and
// `known` false) when it exists but could not be read whole.
[[nodiscard]] bool whole_file_read(const WHOLE_FILE_PLACE& place, size_t max_size,
                                   WHOLE_FILE& file);

// Makes the file hold exactly `bytes`: they are written to the temporary
// name (a leftover of an earlier kill is removed first, a link there is not
// followed), committed to the disk and renamed over the file, and the
// directory is committed. On failure the file is as it was and the temporary
// one is gone. mode 0 gives a new file the usual 0666 less umask.
[[nodiscard]] bool whole_file_replace(const WHOLE_FILE_PLACE& place, const void* bytes,
                                      size_t size, unsigned mode = 0);

// Puts back what whole_file_read found: the same bytes and permission bits,
// or no file at all.
[[nodiscard]] bool whole_file_put_back(const WHOLE_FILE_PLACE& place, const WHOLE_FILE& file);

// The errno of the last whole_file_replace that failed, for its cause line.
int whole_file_errno();
