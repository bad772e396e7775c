/*
 * Reads, replaces and restores whole host files, reporting failure as false. A caller turns DOS
 * paths into a place, reads the old content into a WHOLE_FILE, replaces the file through the
 * temporary path, and can hand the earlier WHOLE_FILE back to undo that. The restore relies on the
 * read having settled whether the file existed: known and present rewrites it, known and absent
 * removes it.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/host_file.h"
#include "platform/posix/file_owner.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/temp_replace.h"

namespace {

// Set by failures inside whole_file_replace and not reset by a success, so it means something only
// after one.
int last_error = 0;

}  // namespace

bool whole_file_place(const char* dos_path, const char* temp_dos_path, WHOLE_FILE_PLACE& place) {
  place = WHOLE_FILE_PLACE{};
  return dos_to_host(dos_path, place.path) == DOS_STATUS::ok &&
         dos_to_host(temp_dos_path, place.temp) == DOS_STATUS::ok && !place.path.empty() &&
         !place.temp.empty();
}

bool whole_file_read(const WHOLE_FILE_PLACE& place, size_t max_size, WHOLE_FILE& file) {
  file = WHOLE_FILE{};
  if (place.path.empty()) return false;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test below then
  // refuses it.
  int fd = sys_open(place.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is a successful answer: known without present.
    file.known = errno == ENOENT;
    return file.known;
  }
  struct stat st;
  bool whole = sys_fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= max_size;
  if (whole) {
    file.bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < file.bytes.size()) {
      ssize_t n = sys_read(fd, file.bytes.data() + done, file.bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    // Reading one byte past the size from fstat detects a file that grew meanwhile.
    char past_end;
    whole = done == file.bytes.size() && sys_read(fd, &past_end, 1) == 0;
  }
  sys_close(fd);
  if (!whole) {
    file.bytes.clear();
    return false;
  }
  file.known = file.present = true;
  file.mode = unsigned(st.st_mode & 07777);
  return true;
}

bool whole_file_replace(const WHOLE_FILE_PLACE& place, const void* bytes, size_t size,
                        unsigned mode) {
  if (place.path.empty() || place.temp.empty()) return false;
  const char* temp = place.temp.c_str();
  // A leftover temporary file would make O_EXCL fail the open.
  sys_unlink(temp);
  int fd = sys_open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    last_error = errno;
    return false;
  }
  own_as_its_directory(fd, place.path);
  const mode_t kept = mode_t(mode);
  const int error = temp_commit(fd, place.temp, place.path, temp_write(fd, bytes, size),
                                mode != 0 ? &kept : nullptr, nullptr);
  if (error != 0) {
    last_error = error;
    return false;
  }
  // The rename has already happened here, so false can also mean the new content is in place but
  // its directory entry was not synced.
  if (host_sync_dir_of(place.path)) return true;
  last_error = errno;
  return false;
}

bool whole_file_put_back(const WHOLE_FILE_PLACE& place, const WHOLE_FILE& file) {
  if (!file.known || place.path.empty()) return false;
  if (file.present) return whole_file_replace(place, file.bytes.data(), file.bytes.size(), file.mode);
  if (sys_unlink(place.path.c_str()) != 0 && errno != ENOENT) return false;
  return host_sync_dir_of(place.path);
}

int whole_file_errno() { return last_error; }
