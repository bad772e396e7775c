#include "platform/path_cause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos_paths.h"
#include "platform/posix/system_calls.h"

namespace {

// The first prefix of an absolute host path that explains `error`: the
// component that does not exist, the file that stands where a directory is
// needed, or the directory that may not be entered. Empty when none does.
std::string component_at_fault(const std::string& host, int error) {
  if (host.empty() || host[0] != '/') return std::string();
  std::string prefix;
  size_t at = 1;
  while (at <= host.size()) {
    size_t slash = host.find('/', at);
    if (slash == std::string::npos) slash = host.size();
    const std::string name = host.substr(at, slash - at);
    const std::string parent = prefix.empty() ? "/" : prefix;
    prefix += "/" + name;
    const bool last = slash >= host.size();
    at = slash + 1;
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
      if (errno == ENOENT) return prefix + " is a link to nothing";
      return std::string();
    }
    if (!S_ISDIR(st.st_mode)) return prefix + " is a file, not a directory";
    if (error == EACCES && sys_faccessat(AT_FDCWD, prefix.c_str(), X_OK, 0) != 0)
      return prefix + " may not be entered";
  }
  return std::string();
}

}  // namespace

char dos_path_drive(const char* dos_path) {
  if (dos_path != nullptr && dos_path[0] != '\0' && dos_path[1] == ':') {
    char c = dos_path[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return ascii_upper(c);
  }
  return dos_current_drive();
}

void explain_dos_path(const char* dos_path, int error, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  out[0] = '\0';
  std::string host;
  const DOS_STATUS status = dos_to_host(dos_path, host);
  if (status == DOS_STATUS::no_drive) {
    const char drive = dos_path_drive(dos_path);
    std::snprintf(out, out_size, "drive %c: is not mapped to a host directory (set GLIMRA_DRIVE_%c)",
                  drive, drive);
    return;
  }
  if (status != DOS_STATUS::ok) {
    std::snprintf(out, out_size, "no host path: %s", dos_status_text(status));
    return;
  }
  if (error == 0) {
    struct stat st;
    if (sys_stat(host.c_str(), &st) != 0) error = errno;
  }
  if (error == 0) {
    std::snprintf(out, out_size, "%s", host.c_str());
    return;
  }
  const std::string fault = component_at_fault(host, error);
  if (fault.empty())
    std::snprintf(out, out_size, "%s: %s", host.c_str(), std::strerror(error));
  else
    std::snprintf(out, out_size, "%s: %s (%s)", host.c_str(), std::strerror(error), fault.c_str());
}
