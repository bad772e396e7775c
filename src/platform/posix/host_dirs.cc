/*
 * Makes host paths absolute, splits off their last name and creates whole chains of directories.
 * host_make_dirs() relies on host_absolute_path() leaving single slashes and no trailing one, so
 * that each '/' after the first ends a prefix to create.
 */
#include "platform/host_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/posix/system_calls.h"

bool host_absolute_path(const char* path, std::string& out) {
  std::string whole;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (sys_getcwd(cwd, sizeof cwd) == nullptr) return false;
    whole = cwd;
    whole += '/';
  }
  whole += path;
  std::vector<std::string> parts;
  size_t at = 0;
  // With /home as the current directory, "a//./b/" comes out as /home/a/b.
  while (at <= whole.size()) {
    size_t slash = whole.find('/', at);
    if (slash == std::string::npos) slash = whole.size();
    std::string part = whole.substr(at, slash - at);
    // ".." is kept: taking it away lexically would name a directory the
    // host does not reach when the one before it is missing or a link.
    if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  out.clear();
  for (const std::string& part : parts) {
    out += '/';
    out += part;
  }
  if (out.empty()) out.push_back('/');
  return true;
}

bool host_parent_dir(const std::string& path, std::string& parent, std::string& name) {
  const size_t slash = path.rfind('/');
  // "a" has no directory part and "/a/" no name after its last slash; both leave parent and name
  // untouched.
  if (slash == std::string::npos || slash + 1 >= path.size()) return false;
  name = path.substr(slash + 1);
  parent = slash == 0 ? "/" : path.substr(0, slash);
  return true;
}

bool host_path_taken(const char* path) {
  struct stat st;
  // lstat does not follow a final link, so a dangling one still counts as taken.
  return sys_lstat(path, &st) == 0;
}

int host_make_dirs(const char* path) {
  std::string absolute;
  if (!host_absolute_path(path, absolute)) return errno;
  for (size_t end = 1; end <= absolute.size(); ++end) {
    // For /a/b the prefixes end at 2 and 4, making /a before /a/b.
    if (end < absolute.size() && absolute[end] != '/') continue;
    const std::string prefix = absolute.substr(0, end);
    if (sys_mkdir(prefix.c_str(), 0777) == 0) continue;
    if (errno != EEXIST) return errno;
    struct stat st;
    // stat follows links, so a link to a directory serves as one.
    if (sys_stat(prefix.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}
