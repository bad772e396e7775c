// Listing with getdents64 on a descriptor opened O_DIRECTORY: the kernel
// gives each entry once per listing, in no promised order (so we sort);
// entries may come and go while we list, and what we report is only a hint
// for the sysop, never a path the run opens. stat follows links, so a link to
// a directory counts as one, as a shell's cd would take it.
#include "platform/host_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/posix/system_calls.h"

namespace {

std::vector<std::string> entry_names(const std::string& host_dir) {
  std::vector<std::string> names;
  const int fd = sys_open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return names;
  alignas(struct dirent64) char buffer[8192];
  for (;;) {
    const ssize_t n = sys_getdents64(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    }
  }
  sys_close(fd);
  std::sort(names.begin(), names.end());
  return names;
}

std::string joined(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool same_ignoring_ascii_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  return *a == *b;
}

}  // namespace

std::vector<std::string> host_subdirectories(const std::string& host_dir, size_t most) {
  std::vector<std::string> dirs;
  for (const std::string& name : entry_names(host_dir)) {
    if (dirs.size() >= most) break;
    const std::string path = joined(host_dir, name);
    struct stat st;
    if (sys_stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dirs.push_back(path);
  }
  return dirs;
}

bool host_dir_holds_file(const std::string& host_dir, const char* name) {
  for (const std::string& entry : entry_names(host_dir)) {
    if (!same_ignoring_ascii_case(entry.c_str(), name)) continue;
    struct stat st;
    if (sys_stat(joined(host_dir, entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
  }
  return false;
}
