// Reading a small file the host keeps for itself (a terminfo entry), by host
// path: no DOS drive, no lock, no sharing rules.
#pragma once

#include <cstddef>

// Up to `capacity` bytes from the start of the file; false when it cannot be
// opened. The open never waits (a FIFO or a device answers at once).
bool read_host_file(const char* host_path, void* buffer, size_t capacity, size_t& length);
