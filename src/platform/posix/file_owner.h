// Who owns what the seam creates.
#pragma once

#include <string>

// Run as root, gives the open file `fd` at host_path the owner and group of
// its directory (as host_open does for what it creates), so the BBS's own
// user can still write what a root cron run made; does nothing otherwise.
void own_as_its_directory(int fd, const std::string& host_path);
