// Running the real glimra on a directory tree built by the test: drive C: is
// the temporary directory, pauses are off, and the date is fixed by faketime.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

// With `stdout_fd` >= 0 standard output goes there instead (out stays empty).
inline RUN_RESULT run_glimra(const std::string& drive_c, const std::string& cwd,
                             const char* date = "1996-05-15 10:00:00",
                             const std::vector<std::string>& arguments = {},
                             std::map<std::string, std::string> env = {},
                             int stdout_fd = -1) {
  std::vector<std::string> argv = {"/usr/bin/faketime", "-f", date, GLIMRA_BIN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  env["GLIMRA_DRIVE_C"] = drive_c;
  env["GLIMRA_PAUSE_SCALE"] = "0";
  // faketime preloads its library ahead of a sanitizer build's runtime.
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  return run_program(argv, cwd, env, 120, stdout_fd);
}

// Row n (from 1) of the screen snapshot on standard output.
inline std::string screen_row(const std::string& out, int row) {
  std::istringstream lines(out);
  std::string line;
  for (int i = 1; std::getline(lines, line); ++i)
    if (i == row) return line;
  return "";
}

inline std::set<std::string> file_names(const std::string& host_dir) {
  std::set<std::string> names;
  if (DIR* dir = opendir(host_dir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// Every file and directory under a root: path under it ("/GLIMRA/MAY.96",
// directories with a trailing "/") -> bytes.
using TREE_BYTES = std::map<std::string, std::string>;

inline void tree_bytes_into(const std::string& root, const std::string& rel, TREE_BYTES& out) {
  DIR* dir = opendir((root + rel).c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = rel + "/" + name;
    struct stat st;
    if (stat((root + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      out[path + "/"] = "";
      tree_bytes_into(root, path, out);
    } else {
      out[path] = read_file(root + path);
    }
  }
  closedir(dir);
}

inline TREE_BYTES tree_bytes(const std::string& root) {
  TREE_BYTES tree;
  tree_bytes_into(root, "", tree);
  return tree;
}

// C:\GLIMRA with its settings and message text, and C:\TRIBBS with TTPROT.EXE.
struct GLIMRA_TREE {
  TEMP_DIR root;
  std::string glimra = root / "GLIMRA";
  std::string tribbs = root / "TRIBBS";
  GLIMRA_TREE() {
    make_dirs(glimra);
    make_dirs(tribbs + "/MWORK");
    make_dirs(tribbs + "/DISPLAY");
    write_file(tribbs + "/TTPROT.EXE", "");
    settings("C:\\TRIBBS\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
    write_file(glimra + "/GLIMRA.TXT", "Happy anniversary!\r\n\r\nThe Sysop\r\n\x1a");
  }
  void settings(const std::string& text) const { write_file(glimra + "/GLIMRA.CFG", text); }
  RUN_RESULT run(const char* date = "1996-05-15 10:00:00") const {
    return run_glimra(root.path, glimra, date);
  }
};
