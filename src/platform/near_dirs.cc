/*
 * Searches one directory level at a time for a named file, first below a starting directory and
 * then among its siblings, or across a list of roots. An empty string means not found throughout.
 */
#include "platform/near_dirs.h"

#include "platform/host_search.h"

namespace {

// Enough for any BBS's tree; a directory with more is not searched further.
constexpr size_t MOST_LOOKED_AT = 256;

std::string first_below(const std::string& dir, const char* name, const std::string& skip) {
  for (const std::string& below : host_subdirectories(dir, MOST_LOOKED_AT))
    if (below != skip && host_dir_holds_file(below, name)) return below;
  return std::string();
}

// "/srv/bbs" of "/srv/bbs/GLIMRA"; empty for a root ("/", "C:\").
std::string parent_of(const std::string& dir) {
  const size_t at = dir.find_last_of("/\\");
  // A trailing separator also ends here, so "/srv/bbs/" has no parent.
  if (at == std::string::npos || at + 1 >= dir.size()) return std::string();
  if (at == 0) return "/";
  // Keeps the separator of a drive root: "C:\BBS" gives "C:\", not "C:".
  if (at == 2 && dir[1] == ':') return dir.substr(0, 3);
  return dir.substr(0, at);
}

}  // namespace

std::string host_dir_near(const std::string& host_dir, const char* name) {
  std::string found = first_below(host_dir, name, std::string());
  if (!found.empty()) return found;
  // host_dir itself is skipped among its parent's directories.
  const std::string parent = parent_of(host_dir);
  return parent.empty() ? std::string() : first_below(parent, name, host_dir);
}

std::string host_dir_below_any(const std::vector<std::string>& roots, const char* name) {
  for (const std::string& root : roots)
    if (host_dir_holds_file(root, name)) return root;
  // A second pass, so a root that holds the file itself wins over a directory below an earlier
  // root.
  for (const std::string& root : roots) {
    std::string found = first_below(root, name, std::string());
    if (!found.empty()) return found;
  }
  return std::string();
}
