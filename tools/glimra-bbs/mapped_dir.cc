/*
 * Compares the directory's absolute path with each drive variable's, A to Z, and creates it at the
 * first match; only a failed creation gives false.
 */
#include "mapped_dir.h"

#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/host_dirs.h"
#include "tool_errors.h"

bool make_mapped_dir(const char* host_dir) {
  std::string dir;
  if (host_dir[0] == '\0' || !host_absolute_path(host_dir, dir) || host_path_taken(dir.c_str()))
    return true;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    char name[] = "GLIMRA_DRIVE_?";
    // Index 13 is the "?" after the 13 characters of "GLIMRA_DRIVE_", so C gives GLIMRA_DRIVE_C.
    name[13] = letter;
    const char* value = env_text(name);
    if (value == nullptr || value[0] == '\0') continue;
    std::string mapped;
    if (!host_absolute_path(value, mapped) || mapped != dir) continue;
    if (int error = host_make_dirs(dir.c_str())) {
      tool_fail("cannot make the directory %s (drive %c:'s, as %s names it): %s", host_dir, letter,
                name, std::strerror(error));
      return false;
    }
    return true;
  }
  return true;
}
