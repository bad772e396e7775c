#include "platform/drive_words.h"

#include <cstring>

std::string bad_drive_message(char letter, const std::string& shown_value) {
  return "GLIMRA_DRIVE_" + std::string(1, letter) + " is \"" + shown_value +
         "\", which is not an absolute path to an existing directory.";
}

std::string unreadable_cwd_message(int error) {
  return std::string("Glimra cannot read its working directory: ") + strerror(error) + ".";
}

std::string cwd_off_drives_message(const std::string& shown_cwd) {
  return "Glimra's directory " + shown_cwd +
         " lies on no drive: set GLIMRA_DRIVE_C (or another drive) to a directory that holds it.";
}
