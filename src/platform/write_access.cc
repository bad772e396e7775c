/*
 * Judges write access through stat and an access check, without opening the file. The resolved
 * name is asked about first; when it does not exist, the question moves to the directory that
 * would hold it. Owner and mode describe whichever of the two was judged. errno is taken right
 * after the call that failed, before another call can change it.
 */
#include "platform/write_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/posix/system_calls.h"

namespace {

// getpwuid may reuse its storage at the next lookup, so the name is returned as a copy. An id
// without an entry is shown as its number.
std::string user_name(uid_t uid) {
  if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

std::string group_name(gid_t gid) {
  if (const group* gr = getgrgid(gid)) return gr->gr_name;
  return std::to_string(gid);
}

void describe_owner(WRITE_ACCESS& access, const struct stat& st) {
  access.owner = user_name(st.st_uid) + ":" + group_name(st.st_gid);
  // The mask drops the file type bits: 0100644 becomes 0644.
  access.mode = unsigned(st.st_mode & 07777);
}

}  // namespace

WRITE_ACCESS host_write_access(const char* dos_path) {
  WRITE_ACCESS access;
  if (dos_to_host(dos_path, access.host_path) != DOS_STATUS::ok) {
    access.host_path.clear();
    access.error = ENAMETOOLONG;
    return access;
  }
  struct stat st;
  if (sys_stat(access.host_path.c_str(), &st) == 0) {
    access.exists = true;
    access.is_directory = S_ISDIR(st.st_mode);
    describe_owner(access, st);
    // A directory is written to by creating, renaming and removing in it.
    const int wanted = access.is_directory ? (W_OK | X_OK) : W_OK;
    // AT_EACCESS asks for the effective ids, which a real write is judged by; the default would be
    // the real ids.
    access.writable = sys_faccessat(AT_FDCWD, access.host_path.c_str(), wanted, AT_EACCESS) == 0;
    if (!access.writable) access.error = errno;
    return access;
  }
  if (errno != ENOENT) {
    access.error = errno;
    return access;
  }
  const std::string::size_type slash = access.host_path.rfind('/');
  // For "/A.TXT" the slash is at 0 and the cut would leave an empty path, so the root is named
  // outright.
  const std::string dir = slash == 0 ? "/" : access.host_path.substr(0, slash);
  if (sys_stat(dir.c_str(), &st) != 0) {
    access.error = errno;
    return access;
  }
  describe_owner(access, st);
  if (!S_ISDIR(st.st_mode)) {
    access.error = ENOTDIR;
    return access;
  }
  access.writable = sys_faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  if (!access.writable) access.error = errno;
  return access;
}

std::string host_running_user() {
  const uid_t uid = sys_geteuid();
  return user_name(uid) + " (uid " + std::to_string(uid) + ")";
}
