#include "platform/path_lookup.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_file.h"
#include "platform/win32/win_text.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// What is missing, or a file where a directory is needed, whatever the error.
std::string host_component_at_fault(const std::string& host, int) {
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

int host_lookup_error(const std::string& host) {
  return GetFileAttributesW(wide_of(host).c_str()) == INVALID_FILE_ATTRIBUTES ? last_errno_now() : 0;
}

// The same words as a failed open's (the runtime's own text is not the host's).
const char* host_lookup_text(int error) { return errno_text(error); }
