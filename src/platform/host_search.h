// What a failure's advice needs to know of the host's directories: which
// ones lie just below a directory, and whether one holds a file of a name.
// Read only on the way to a failure's line, never by the run itself.
#pragma once

#include <string>
#include <vector>

// The host paths of the directories just below host_dir (links to
// directories included), in byte order of their names; empty when it cannot
// be listed. At most `most` of them.
std::vector<std::string> host_subdirectories(const std::string& host_dir, size_t most);

// True when host_dir holds a regular file (or a link to one) whose name is
// `name`, ASCII case ignored, as a DOS name is matched.
bool host_dir_holds_file(const std::string& host_dir, const char* name);
