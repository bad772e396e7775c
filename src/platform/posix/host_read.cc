/*
 * Copies a host file from its start into the caller's buffer; true means that it opened, and
 * length says how much arrived.
 */
#include "platform/host_read.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

bool read_host_file(const char* host_path, void* buffer, size_t capacity, size_t& length) {
  length = 0;
  // O_NONBLOCK keeps the open of a FIFO with no writer from waiting.
  const int fd = sys_open(host_path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char* bytes = static_cast<char*>(buffer);
  while (length < capacity) {
    const ssize_t n = sys_read(fd, bytes + length, capacity - length);
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  sys_close(fd);
  return true;
}
