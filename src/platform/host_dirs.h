// Host directories made by their host paths, for glimra-bbs: the one
// directory that has to be there before any drive mapping can be read.
#pragma once

#include <string>

// The path made absolute against the working directory, "." parts and
// repeated or trailing slashes taken out (".." kept). False when the working
// directory cannot be read.
bool host_absolute_path(const char* path, std::string& out);

// The directory above a path host_absolute_path gave, and the last name in
// it. False at a root ("/"; "C:\" or "\\server\share" on Windows).
bool host_parent_dir(const std::string& path, std::string& parent, std::string& name);

// True when something (a directory or not) stands at the path.
bool host_path_taken(const char* path);

// The directory and every missing one above it, as mkdir -p makes them (mode
// 0777 less the umask). 0, or the errno of the step that failed.
int host_make_dirs(const char* path);
