/*
 * Reads the start of a host file into the caller's buffer, up to capacity bytes, while other
 * programs may still read, write or delete it.
 */
#include "platform/host_read.h"

#include <windows.h>

#include "platform/win32/win_text.h"

bool read_host_file(const char* host_path, void* buffer, size_t capacity, size_t& length) {
  length = 0;
  HANDLE h = CreateFileW(wide_of(host_path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char* bytes = static_cast<char*>(buffer);
  while (length < capacity) {
    DWORD got = 0;
    const size_t left = capacity - length;
    // ReadFile takes a DWORD count, so larger remainders go in 1 GiB steps.
    if (!ReadFile(h, bytes + length, DWORD(left > 0x40000000 ? 0x40000000 : left), &got, nullptr) || got == 0)
      break;
    length += got;
  }
  CloseHandle(h);
  return true;
}
