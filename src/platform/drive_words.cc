/*
 * Words the operator's messages about drive mappings and the working directory. The functions only
 * return text, leaving the caller to report it. The off-drives message also looks for GLIMRA.CFG,
 * to choose between three pieces of advice.
 */
#include "platform/drive_words.h"

#include <cstring>

#include "platform/host_search.h"
#include "platform/near_dirs.h"

namespace {

std::string shown(const std::string& host) {
  std::string out;
  // Without the cast, a signed char would put UTF-8 bytes below 32 and turn them into '?'.
  for (char c : host) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  return out;
}

}  // namespace

std::string bad_drive_message(char letter, const std::string& shown_value) {
  return "GLIMRA_DRIVE_" + std::string(1, letter) + " is \"" + shown_value +
         "\", which is not an absolute path to an existing directory.";
}

std::string unreadable_cwd_message(int error) {
  return std::string("Glimra cannot read its working directory: ") + strerror(error) + ".";
}

std::string cwd_off_drives_message(const std::string& cwd, const std::string& shown_cwd,
                                   const std::vector<MAPPED_DRIVE>& mapped) {
  std::string drives;
  std::vector<std::string> roots;
  for (const MAPPED_DRIVE& drive : mapped) {
    roots.push_back(drive.root);
    // Every root is kept for the search below, but only three are named; a fourth adds just ",
    // ...".
    if (roots.size() > 3) continue;
    drives += drives.empty() ? " (" : ", ";
    drives += std::string(1, drive.letter) + ": is " + shown(drive.root);
  }
  if (roots.size() > 3) drives += ", ...";
  if (!drives.empty()) drives += ")";
  const std::string head = "Glimra's directory " + shown_cwd + " lies on no drive" + drives;
  // Started in Glimra's own directory: the mapping is what misses it.
  if (host_dir_holds_file(cwd, "GLIMRA.CFG"))
    return head + ": set GLIMRA_DRIVE_C (or another drive) to a directory that holds it.";
  // Reached only when the working directory lacks GLIMRA.CFG; an empty result falls through to the
  // general advice.
  const std::string own = host_dir_below_any(roots, "GLIMRA.CFG");
  if (!own.empty())
    return head + ": start Glimra in its own directory, " + shown(own) +
           ", which holds GLIMRA.CFG: cd there first (in a systemd unit, WorkingDirectory=" +
           shown(own) + ").";
  return head +
         ": start Glimra in its own directory, the one that holds GLIMRA.CFG, on one of these "
         "drives: cd there first (in a systemd unit, WorkingDirectory=), or set a GLIMRA_DRIVE_ "
         "letter to a directory that holds it.";
}
