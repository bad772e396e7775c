// One run at a time in a directory, on Windows: a named mutex whose name is
// the directory's final path (links and 8.3 names resolved, letters folded),
// taken once and held until the process ends.
//
// What Windows guarantees: a mutex belongs to the thread that took it; when
// the process ends, however it ends, the system releases it as abandoned, and
// the next taker gets it (WAIT_ABANDONED): nothing is left behind. The name
// is first tried in the Global namespace, which every session (a scheduled
// task in session 0, the sysop's desktop) shares.
//
// What it does not guarantee: a session without the right to make a global
// object falls back to its own (Local) namespace, which excludes only runs
// of the same session; a run on another machine over a share, or the Linux
// build on the same files, does not see the mutex.
#include "platform/run_lock.h"

#include <windows.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/win32/win_text.h"

namespace {

std::wstring working_dir() {
  wchar_t path[HOST_PATH_SIZE];
  const DWORD n = GetCurrentDirectoryW(DWORD(HOST_PATH_SIZE), path);
  if (n == 0 || n >= HOST_PATH_SIZE) return L".";
  return std::wstring(path, n);
}

// The directory's one name, whatever way it was reached.
std::wstring lock_name(const std::wstring& dir) {
  std::wstring name = dir;
  HANDLE h = CreateFileW(dir.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    wchar_t final_path[HOST_PATH_SIZE];
    const DWORD n = GetFinalPathNameByHandleW(h, final_path, DWORD(HOST_PATH_SIZE), FILE_NAME_NORMALIZED);
    if (n > 0 && n < HOST_PATH_SIZE) name.assign(final_path, n);
    CloseHandle(h);
  }
  CharUpperBuffW(name.data(), DWORD(name.size()));
  for (wchar_t& c : name)
    if (c == L'\\') c = L'/';  // a backslash would name a namespace
  return L"glimra-run " + name;
}

HANDLE open_named(const std::wstring& name, bool create) {
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    const std::wstring full = space + name;
    HANDLE h = create ? CreateMutexW(nullptr, FALSE, full.c_str()) : OpenMutexW(SYNCHRONIZE, FALSE, full.c_str());
    if (h != nullptr) return h;
  }
  return nullptr;
}

}  // namespace

RUN_LOCK lock_current_directory(std::string& host_dir, int& error) {
  error = 0;
  const std::wstring dir = working_dir();
  host_dir = utf8_of(dir);
  static HANDLE held = nullptr;  // never closed: the lock lasts as long as the process
  if (held != nullptr) return RUN_LOCK::held;
  HANDLE h = open_named(lock_name(dir), true);
  if (h == nullptr) {
    error = last_errno_now();
    return RUN_LOCK::unsupported;
  }
  const DWORD got = WaitForSingleObject(h, 0);
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
    held = h;
    return RUN_LOCK::held;
  }
  CloseHandle(h);
  return RUN_LOCK::busy;
}

RUN_LOCK current_directory_lock_state(std::string& host_dir, int& error) {
  error = 0;
  const std::wstring dir = working_dir();
  host_dir = utf8_of(dir);
  HANDLE h = open_named(lock_name(dir), false);
  if (h == nullptr) return RUN_LOCK::held;  // no run made it: free
  const DWORD got = WaitForSingleObject(h, 0);
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) ReleaseMutex(h);
  CloseHandle(h);
  return got == WAIT_TIMEOUT ? RUN_LOCK::busy : RUN_LOCK::held;
}
