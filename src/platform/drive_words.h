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
// The working directory (cwd, as the host has it) lies on no mapped drive.
// Names the drives; when cwd holds GLIMRA.CFG, the mapping is what to change;
// else, when one of the drives holds it (at its root or just below), the start
// is: that directory is named to start in.
std::string cwd_off_drives_message(const std::string& cwd, const std::string& shown_cwd,
                                   const std::vector<MAPPED_DRIVE>& mapped);
