/*
 * Explains a failed path lookup by walking the path from the root and naming the first component
 * found at fault. The walk asks the file system anew and uses the caller's errno only to choose
 * among causes; an empty string means it found none.
 */
#include "platform/path_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/system_calls.h"

std::string host_component_at_fault(const std::string& host, int error) {
  if (host.empty() || host[0] != '/') return std::string();
  std::string prefix;
  size_t at = 1;
  // For /srv/bbs/x with no bbs in /srv, the second round has parent /srv and prefix /srv/bbs, and
  // ENOENT from lstat gives "/srv has no bbs".
  while (at <= host.size()) {
    size_t slash = host.find('/', at);
    if (slash == std::string::npos) slash = host.size();
    const std::string name = host.substr(at, slash - at);
    const std::string parent = prefix.empty() ? "/" : prefix;
    prefix += "/" + name;
    const bool last = slash >= host.size();
    at = slash + 1;
    // A doubled or trailing slash gives an empty name, which names no component to check.
    if (name.empty()) continue;
    struct stat st;
    if (sys_lstat(prefix.c_str(), &st) != 0) {
      if (errno == ENOENT) return parent + " has no " + name;
      if (errno == EACCES) return parent + " may not be entered";
      return std::string();
    }
    if (last) {
      if (error == ENOTDIR && sys_stat(prefix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return prefix + " is a file, not a directory";
      break;
    }
    if (sys_stat(prefix.c_str(), &st) != 0) {
      // lstat found the name itself, so ENOENT from stat means a link whose target is missing.
      if (errno == ENOENT) return prefix + " is a link to nothing";
      return std::string();
    }
    if (!S_ISDIR(st.st_mode)) return prefix + " is a file, not a directory";
    if (error == EACCES && sys_faccessat(AT_FDCWD, prefix.c_str(), X_OK, 0) != 0)
      return prefix + " may not be entered";
  }
  return std::string();
}


int host_lookup_error(const std::string& host) {
  struct stat st;
  return sys_stat(host.c_str(), &st) == 0 ? 0 : errno;
}

const char* host_lookup_text(int error) { return std::strerror(error); }
