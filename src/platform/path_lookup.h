// What each host's seam answers about one host path, for path_cause.cc.
#pragma once

#include <string>

// 0 when the path exists now, else the errno of looking it up.
int host_lookup_error(const std::string& host);
// The first prefix of an absolute host path that explains `error`: the
// component that does not exist, the file that stands where a directory is
// needed, or the directory that may not be entered. Empty when none does.
std::string host_component_at_fault(const std::string& host, int error);
// The host's words for the errno of a failed lookup.
const char* host_lookup_text(int error);
