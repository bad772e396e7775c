// Listing with FindFirstFileW / FindNextFileW: names come in the file
// system's order (NTFS sorts, FAT does not), so we sort; entries may come and
// go while we list, and what we report is only a hint for the sysop. The file
// system already matches names without regard to case.
#include "platform/host_search.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/win_text.h"

namespace {

struct ENTRY {
  std::string name;
  DWORD attributes;
};

std::vector<ENTRY> entries(const std::string& host_dir) {
  std::vector<ENTRY> found;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(wide_of(host_dir + "\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
    found.push_back({utf8_of(data.cFileName, wcslen(data.cFileName)), data.dwFileAttributes});
  } while (FindNextFileW(search, &data));
  FindClose(search);
  std::sort(found.begin(), found.end(),
            [](const ENTRY& a, const ENTRY& b) { return a.name < b.name; });
  return found;
}

std::string joined(const std::string& dir, const std::string& name) {
  return !dir.empty() && (dir.back() == '\\' || dir.back() == '/') ? dir + name : dir + "\\" + name;
}

}  // namespace

std::vector<std::string> host_subdirectories(const std::string& host_dir, size_t most) {
  std::vector<std::string> dirs;
  for (const ENTRY& entry : entries(host_dir)) {
    if (dirs.size() >= most) break;
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) dirs.push_back(joined(host_dir, entry.name));
  }
  return dirs;
}

bool host_dir_holds_file(const std::string& host_dir, const char* name) {
  const DWORD attributes = GetFileAttributesW(wide_of(joined(host_dir, name)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
