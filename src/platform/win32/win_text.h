// The Windows build's own helpers: UTF-8 host paths as the wide text the
// Win32 calls take, and a Win32 error as the errno the portable code words.
#pragma once

#include <windows.h>

#include <string>

std::wstring wide_of(const std::string& utf8);
std::string utf8_of(const wchar_t* wide, size_t length);
std::string utf8_of(const std::wstring& wide);

// The errno the portable cause words know for a Win32 error (EIO for one
// they do not name).
int errno_of(DWORD error);
// The errno of GetLastError(), also set as errno.
int last_errno_now();

// A handle kept in HOST_FILE::fd: 64-bit Windows keeps handles to 32
// significant bits for 32-bit peers (HandleToLong, LongToHandle).
inline int fd_of(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? -1 : int(HandleToLong(handle)); }
inline HANDLE handle_of(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : LongToHandle(fd); }
