// The run marker replaced whole on Windows. What Windows guarantees:
// MoveFileExW with MOVEFILE_REPLACE_EXISTING swaps the name in one step on
// NTFS (an opener sees the old file or the new one), and with
// MOVEFILE_WRITE_THROUGH it returns only once the move is on the disk; the
// new file's data is committed first by FlushFileBuffers. What it does not:
// a FAT volume or a network share may leave neither name for a moment, and
// a file another program holds open without FILE_SHARE_DELETE cannot be
// replaced (the replace then fails and the old file stays).
#include "platform/whole_file.h"

#include <windows.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/win32/win_text.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
int last_error = 0;

// Writes, commits and closes; 0 or the errno of the step that failed.
int write_temp(HANDLE h, const void* bytes, size_t size) {
  const char* p = static_cast<const char*>(bytes);
  int error = 0;
  while (size > 0 && error == 0) {
    DWORD put = 0;
    if (!WriteFile(h, p, DWORD(size > 0x40000000 ? 0x40000000 : size), &put, nullptr))
      error = last_errno_now();
    else if (put == 0)
      error = ENOSPC;
    p += put;
    size -= put;
  }
  if (error == 0 && !FlushFileBuffers(h)) error = last_errno_now();
  if (!CloseHandle(h) && error == 0) error = last_errno_now();
  return error;
}

}  // namespace

bool whole_file_place(const char* dos_path, const char* temp_dos_path, WHOLE_FILE_PLACE& place) {
  place = WHOLE_FILE_PLACE{};
  return dos_to_host(dos_path, place.path) == DOS_STATUS::ok &&
         dos_to_host(temp_dos_path, place.temp) == DOS_STATUS::ok && !place.path.empty() && !place.temp.empty();
}

bool whole_file_read(const WHOLE_FILE_PLACE& place, size_t max_size, WHOLE_FILE& file) {
  file = WHOLE_FILE{};
  if (place.path.empty()) return false;
  HANDLE h = CreateFileW(wide_of(place.path).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    file.known = last_errno_now() == ENOENT;
    return file.known;
  }
  LARGE_INTEGER size;
  bool whole = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) && uint64_t(size.QuadPart) <= max_size;
  if (whole) {
    file.bytes.resize(size_t(size.QuadPart));
    size_t done = 0;
    while (done < file.bytes.size()) {
      DWORD got = 0;
      if (!ReadFile(h, file.bytes.data() + done, DWORD(file.bytes.size() - done), &got, nullptr) || got == 0) break;
      done += got;
    }
    char past_end;
    DWORD extra = 0;
    whole = done == file.bytes.size() && ReadFile(h, &past_end, 1, &extra, nullptr) && extra == 0;
  }
  const DWORD attributes = GetFileAttributesW(wide_of(place.path).c_str());
  CloseHandle(h);
  if (!whole) {
    file.bytes.clear();
    return false;
  }
  file.known = file.present = true;
  // The permission bits as POSIX would read them: read-only or not.
  file.mode = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return true;
}

bool whole_file_replace(const WHOLE_FILE_PLACE& place, const void* bytes, size_t size, unsigned mode) {
  if (place.path.empty() || place.temp.empty()) return false;
  const std::wstring temp = wide_of(place.temp), path = wide_of(place.path);
  DeleteFileW(temp.c_str());  // a leftover of an earlier kill
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_NEW,
                         (mode != 0 && (mode & 0222) == 0) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    last_error = last_errno_now();
    return false;
  }
  int error = write_temp(h, bytes, size);
  if (error == 0 &&
      !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = last_errno_now();
  if (error != 0) {
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temp.c_str());
    last_error = error;
    return false;
  }
  return true;
}

bool whole_file_put_back(const WHOLE_FILE_PLACE& place, const WHOLE_FILE& file) {
  if (!file.known || place.path.empty()) return false;
  if (file.present) return whole_file_replace(place, file.bytes.data(), file.bytes.size(), file.mode);
  return DeleteFileW(wide_of(place.path).c_str()) || last_errno_now() == ENOENT;
}

int whole_file_errno() { return last_error; }
