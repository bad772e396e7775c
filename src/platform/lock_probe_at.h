// The read-only lock probe at a host path, each host's own; lock_probe.cc
// resolves the DOS path first.
#pragma once

#include <string>

#include "platform/host_file.h"

LOCK_PROBE host_probe_locks_read_only_at(const std::string& host, int& errno_out);
