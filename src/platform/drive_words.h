// The operator's lines when the drive mapping cannot be used, the same on
// every host; for the seams' dos_init. Values come already made printable.
#pragma once

#include <string>
#include <vector>

// A drive GLIMRA_DRIVE_<letter> maps, with its host directory as given.
struct MAPPED_DRIVE {
  char letter;
  std::string root;
};

// GLIMRA_DRIVE_<letter> set to what is not an absolute path to a directory.
std::string bad_drive_message(char letter, const std::string& shown_value);
// The working directory could not be read (`error`, an errno).
std::string unreadable_cwd_message(int error);
// The working directory lies on no mapped drive: the mapping is set, so the
// start is what is wrong. Names the drives and, when one of them holds
// GLIMRA.CFG (at its root or just below), that directory to start in.
std::string cwd_off_drives_message(const std::string& shown_cwd,
                                   const std::vector<MAPPED_DRIVE>& mapped);
