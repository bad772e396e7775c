/*
 * Answers, without changing anything on disk, whether a DOS path could be written in a given way
 * and what stands at that path. host_write_access looks at the name itself first, then judges
 * either the existing file or the directory that holds it, depending on the kind of write. Results
 * come back in a struct with the owner, mode and errno that explain a refusal. host_path_facts
 * describes a name and its link target separately, and host_running_user names the effective user
 * that the access checks apply to.
 */
#include "platform/write_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/posix/file_kind.h"
#include "platform/posix/system_calls.h"

namespace {

// An id without a passwd entry is shown as its number, so the result still identifies the owner.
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
  access.mode = unsigned(st.st_mode & 07777);
}

const char* special_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "not a regular file";
}

// Whether a new entry can be made in (or renamed into) the directory that
// holds path; owner and mode are the directory's.
void directory_access(WRITE_ACCESS& access, const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // "/a/b" gives "/a"; for "/b" the slash is at 0 and the substring would be empty, so the root is
  // named outright.
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (sys_stat(dir.c_str(), &st) != 0) {
    access.error = errno;
    return;
  }
  describe_owner(access, st);
  if (!S_ISDIR(st.st_mode)) {
    access.error = ENOTDIR;
    return;
  }
  // AT_EACCESS tests the effective ids, which later opens use, instead of the real ones. Making an
  // entry needs search permission as well as write.
  access.writable = sys_faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  if (!access.writable) access.error = errno;
}

}  // namespace

WRITE_ACCESS host_write_access(const char* dos_path, WRITE_KIND kind) {
  WRITE_ACCESS access;
  if (dos_to_host(dos_path, access.host_path) != DOS_STATUS::ok) {
    access.host_path.clear();
    access.error = ENAMETOOLONG;
    return access;
  }
  const char* path = access.host_path.c_str();
  struct stat link;
  // lstat does not follow a link, so a link that leads nowhere still counts as a name that is
  // taken.
  const bool named = sys_lstat(path, &link) == 0;
  if (!named && errno != ENOENT) {
    access.error = errno;
    return access;
  }
  if (!named) {
    directory_access(access, access.host_path);
    return access;
  }
  access.exists = true;
  struct stat st = link;
  const bool is_link = S_ISLNK(link.st_mode);
  // For the kinds other than replace, this stat also overwrites st with the link's target, which
  // the checks further down judge. Replace skips it because a rename acts on the link itself.
  if (is_link && kind != WRITE_KIND::replace && sys_stat(path, &st) != 0) {
    // The run's open would find it missing, and its create would meet the link.
    describe_owner(access, link);
    access.stands = "a link that leads nowhere";
    access.error = ELOOP;
    return access;
  }
  if (kind == WRITE_KIND::create && is_link) {
    describe_owner(access, link);
    access.stands = "a link";
    access.error = ELOOP;
    return access;
  }
  if (kind == WRITE_KIND::replace) {
    // rename() puts a new file in place of whatever is there but a directory.
    access.is_directory = S_ISDIR(link.st_mode);
    if (access.is_directory) {
      describe_owner(access, link);
      access.error = EISDIR;
      return access;
    }
    directory_access(access, access.host_path);
    return access;
  }
  access.is_directory = S_ISDIR(st.st_mode);
  describe_owner(access, st);
  if (!access.is_directory && !S_ISREG(st.st_mode)) {
    access.stands = special_kind(st.st_mode);
    access.error = EINVAL;
    return access;
  }
  // A directory is written to by creating, renaming and removing in it.
  const int wanted = access.is_directory ? (W_OK | X_OK) : W_OK;
  access.writable = sys_faccessat(AT_FDCWD, path, wanted, AT_EACCESS) == 0;
  if (!access.writable) access.error = errno;
  return access;
}

PATH_FACTS host_path_facts(const char* dos_path) {
  PATH_FACTS facts;
  if (dos_to_host(dos_path, facts.host_path) != DOS_STATUS::ok) {
    facts.host_path.clear();
    facts.error = ENAMETOOLONG;
    return facts;
  }
  struct stat st;
  if (sys_lstat(facts.host_path.c_str(), &st) != 0) {
    // These two errors only mean that nothing is there, so exists stays unset and no error is
    // reported.
    if (errno != ENOENT && errno != ENOTDIR) facts.error = errno;
    return facts;
  }
  facts.exists = true;
  facts.kind = file_kind_of(st.st_mode);
  facts.links = int64_t(st.st_nlink);
  // st is reused for the target, so the name's own kind and link count must be taken before this
  // call. A link that leads nowhere ends with exists set and target_exists not.
  if (sys_stat(facts.host_path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) facts.error = errno;
    return facts;
  }
  facts.target_exists = true;
  facts.target_kind = file_kind_of(st.st_mode);
  facts.size = int64_t(st.st_size);
  return facts;
}

std::string host_running_user() {
  const uid_t uid = sys_geteuid();
  return user_name(uid) + " (uid " + std::to_string(uid) + ")";
}
