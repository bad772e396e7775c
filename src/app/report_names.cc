#include "app/report_names.h"

#include <cstring>

namespace {

bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

}  // namespace

const char* display_name_refusal(const char* display_file, const char* plain_name) {
  if (display_file[0] == '\0') return nullptr;
  if (std::strpbrk(display_file, ":\\/") != nullptr || same_name(display_file, ".") ||
      same_name(display_file, ".."))
    return "is not a plain file name";
  static const char* const own_files[] = {"GLIMRA.CFG", "GLIMRA.DAT", "GLIMRA.TXT"};
  for (const char* own : own_files)
    if (same_name(display_file, own)) return "would overwrite Glimra's own file";
  if (same_name(display_file, plain_name)) return "is the plain report's name";
  return nullptr;
}
