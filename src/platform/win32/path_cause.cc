#include "platform/path_cause.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos_paths.h"
#include "platform/host_file.h"
#include "platform/win32/win_text.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The first component of an absolute host path that is missing, or is a
// file where a directory is needed.
std::string component_at_fault(const std::string& host) {
  size_t at = host.size() >= 3 && host[1] == ':' ? 3 : 0;
  if (at == 0) return std::string();
  std::string parent = host.substr(0, 3);
  while (at < host.size()) {
    size_t end = at;
    while (end < host.size() && !is_separator(host[end])) ++end;
    const std::string name = host.substr(at, end - at);
    const std::string prefix = host.substr(0, end);
    const bool last = end >= host.size();
    at = end + 1;
    if (name.empty()) continue;
    const DWORD attributes = GetFileAttributesW(wide_of(prefix).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const int error = last_errno_now();
      if (error == ENOENT) return parent + " has no " + name;
      if (error == EACCES) return parent + " may not be entered";
      return std::string();
    }
    if (!last && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return prefix + " is a file, not a directory";
    parent = prefix;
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
    std::snprintf(out, out_size, "drive %c: is not mapped to a host directory (set GLIMRA_DRIVE_%c)", drive,
                  drive);
    return;
  }
  if (status != DOS_STATUS::ok) {
    std::snprintf(out, out_size, "no host path: %s", dos_status_text(status));
    return;
  }
  if (error == 0 && GetFileAttributesW(wide_of(host).c_str()) == INVALID_FILE_ATTRIBUTES) error = last_errno_now();
  if (error == 0) {
    std::snprintf(out, out_size, "%s", host.c_str());
    return;
  }
  const std::string fault = component_at_fault(host);
  if (fault.empty())
    std::snprintf(out, out_size, "%s: %s", host.c_str(), errno_text(error));
  else
    std::snprintf(out, out_size, "%s: %s (%s)", host.c_str(), errno_text(error), fault.c_str());
}
