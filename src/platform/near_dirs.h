// Where a file of Glimra's own lies when it is not in the directory Glimra
// was started in: the hint a failure's line gives ("it is in
// /srv/bbs/GLIMRA: start Glimra there").
#pragma once

#include <string>
#include <vector>

// The first directory just below host_dir, else beside it (below its parent),
// that holds a file named `name` (ASCII case ignored); empty when none does.
std::string host_dir_near(const std::string& host_dir, const char* name);

// The first of `roots` that holds it, or of the directories just below one.
std::string host_dir_below_any(const std::vector<std::string>& roots, const char* name);
