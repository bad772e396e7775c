// The words and host paths of host files, the same on every host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_paths.h"
#include "platform/host_file.h"
#include "platform/file_words.h"

namespace {

// The errno words every host gives.
const char* errno_words(int error) {
  // Null tells errno_text that this table has no words for the error, so it goes on to strerror.
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "the directory does not exist";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "the disk is full";
    case EROFS: return "the disk is read-only";
    case EISDIR: return "a directory of that name is in the way";
    case EBUSY: return "the file is in use";
    case ENAMETOOLONG: return "the name is too long";
    case EIO: return "the disk could not be read or written";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case EBADF: return "the file is not open for it";
    case EFBIG: return "the file would grow too large";
    default: return nullptr;
  }
}

}  // namespace

// An errno that both tables name gets the host's words, because that table is asked first;
// strerror answers what neither names.
const char* errno_text(int error) {
  const char* words = host_errno_words(error);
  if (words == nullptr) words = errno_words(error);
  return words != nullptr ? words : strerror(error);
}

// The kind is looked at before last_errno: only a regular kind goes on to the errno words, so a
// directory or FIFO is named as such whatever errno was left.
const char* host_failure_text(const HOST_FILE& file) {
  switch (file.kind) {
    case FILE_KIND::regular: break;
    case FILE_KIND::directory: return "it is a directory, not a file";
    case FILE_KIND::fifo: return "it is a FIFO (named pipe), not a file";
    case FILE_KIND::device: return "it is a device, not a file";
    case FILE_KIND::socket: return "it is a socket, not a file";
    case FILE_KIND::symlink: return "it is a symbolic link, which is not written through";
    case FILE_KIND::other: return "it is not a regular file";
  }
  // Must come before errno_text, whose words for these two blame the directory.
  if (file.last_errno == ENOENT || file.last_errno == ENOTDIR) return "it does not exist";
  return errno_text(file.last_errno);
}

// A null path gives an empty string; for a path that does not resolve, anything dos_to_host left
// in host is dropped.
std::string host_path_for(const char* dos_path) {
  std::string host;
  if (dos_path == nullptr) return "";
  if (dos_to_host(dos_path, host) != DOS_STATUS::ok) return dos_path;
  return host;
}

// With a reason_size of 0 there is no room even for the terminator, so nothing is written.
// Otherwise at most reason_size - 1 bytes are kept: a size of 8 leaves "permiss" of "permission
// denied".
void set_reason(char* reason, size_t reason_size, const char* text) {
  if (reason == nullptr || reason_size == 0) return;
  snprintf(reason, reason_size, "%s", text);
}

// The second path is resolved only when the first was, so status holds the first failure and the
// reason gives its words. After a false return, from may already hold a resolved path.
bool move_paths(const char* from_dos, const char* to_dos, std::string& from, std::string& to,
                char* reason, size_t reason_size) {
  if (reason != nullptr && reason_size > 0) reason[0] = '\0';
  DOS_STATUS status = dos_to_host(from_dos, from);
  if (status == DOS_STATUS::ok) status = dos_to_host(to_dos, to);
  if (status == DOS_STATUS::ok) return true;
  set_reason(reason, reason_size, dos_status_text(status));
  return false;
}

// The last text covers every remaining kind, regular included, so the kind must already be known
// not to be regular.
const char* in_the_way_text(FILE_KIND kind) {
  if (kind == FILE_KIND::symlink) return "a symbolic link stands there and is not replaced";
  if (kind == FILE_KIND::directory) return "a directory of that name is in the way";
  return "something that is not a file stands there";
}
