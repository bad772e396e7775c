#include "platform/host_dirs.h"

#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/dos_paths.h"
#include "platform/win32/win_text.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Where the names below the root begin: past "C:\" or "\\server\share\".
size_t past_root(const std::string& absolute) {
  if (absolute.size() >= 2 && is_separator(absolute[0]) && is_separator(absolute[1])) {
    size_t start = 2, slashes = 0;
    for (; start < absolute.size() && slashes < 2; ++start)
      if (is_separator(absolute[start])) ++slashes;
    return start;
  }
  return 3;
}

}  // namespace

// A path with a drive letter or a \\server\share keeps its root; anything
// else is made absolute by the system against the working directory.
bool host_absolute_path(const char* path, std::string& out) {
  wchar_t full[HOST_PATH_SIZE];
  const DWORD n = GetFullPathNameW(wide_of(path).c_str(), DWORD(HOST_PATH_SIZE), full, nullptr);
  if (n == 0 || n >= HOST_PATH_SIZE) return false;
  std::string whole = utf8_of(full, n);
  for (char& c : whole)
    if (c == '/') c = '\\';
  // "d:NEAR" is D:'s, as the BBS's paths name the drive.
  if (whole.size() >= 2 && whole[1] == ':' && whole[0] >= 'a' && whole[0] <= 'z')
    whole[0] = char(whole[0] - 'a' + 'A');
  while (whole.size() > 3 && is_separator(whole.back())) whole.pop_back();
  out = whole;
  return true;
}

bool host_parent_dir(const std::string& path, std::string& parent, std::string& name) {
  const size_t start = past_root(path);
  if (path.size() <= start) return false;
  size_t separator = path.size();
  while (separator > start && !is_separator(path[separator - 1])) --separator;
  name = path.substr(separator);
  if (name.empty()) return false;
  // "C:\" keeps its separator; "C:\BBS" above "C:\BBS\SAMPLE" does not.
  parent = path.substr(0, separator > start ? separator - 1 : separator);
  return true;
}

bool host_path_taken(const char* path) {
  return GetFileAttributesW(wide_of(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int host_make_dirs(const char* path) {
  std::string absolute;
  if (!host_absolute_path(path, absolute)) return last_errno_now();
  const size_t start = past_root(absolute);
  for (size_t end = start; end <= absolute.size(); ++end) {
    if (end < absolute.size() && !is_separator(absolute[end])) continue;
    const std::string prefix = absolute.substr(0, end);
    if (CreateDirectoryW(wide_of(prefix).c_str(), nullptr)) continue;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return last_errno_now();
    const DWORD attributes = GetFileAttributesW(wide_of(prefix).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_errno_now();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  }
  return 0;
}
