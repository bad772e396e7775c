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
//
// The BBS main directory gets a mutex of its own, named the same way, and
// beside it a small named memory section where the holder writes its process
// and its own directory, so that a refused start can name the run in its way.
// A section lives while a handle to it is open (the holder keeps its handle),
// and needs no file.
#include "platform/run_lock.h"

#include <windows.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/win32/win_text.h"

namespace {

// What the BBS's holder tells a refused start.
struct HOLDER_NOTE {
  DWORD process;
  wchar_t glimra_dir[HOST_PATH_SIZE];
};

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

HANDLE open_note(const std::wstring& name) {
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    const std::wstring full = space + name;
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  DWORD(sizeof(HOLDER_NOTE)), full.c_str());
    if (h != nullptr) return h;
  }
  return nullptr;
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

namespace {
std::wstring home_dir_at_start;
}  // namespace

RUN_LOCK lock_current_directory(std::string& host_dir, int& error) {
  error = 0;
  const std::wstring dir = working_dir();
  host_dir = utf8_of(dir);
  home_dir_at_start = dir;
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

RUN_LOCK lock_bbs_directory(std::string& host_dir, RUN_HOLDER& holder, int& error) {
  error = 0;
  holder = RUN_HOLDER();
  const std::wstring dir = working_dir();
  host_dir = utf8_of(dir);
  static HANDLE held = nullptr;  // never closed, as above; and the note's section with it
  if (held != nullptr) return RUN_LOCK::held;
  const std::wstring name = lock_name(dir);
  // A name of its own: Glimra's own directory as the BBS main directory
  // takes both locks without meeting itself.
  HANDLE h = open_named(L"bbs " + name, true);
  if (h == nullptr) {
    error = last_errno_now();
    return RUN_LOCK::unsupported;
  }
  HANDLE section = open_note(L"bbs note " + name);
  HOLDER_NOTE* shared =
      section != nullptr ? static_cast<HOLDER_NOTE*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0))
                         : nullptr;
  const DWORD got = WaitForSingleObject(h, 0);
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
    held = h;  // `section` stays open: the note lives while the run does
    if (shared != nullptr) {
      HOLDER_NOTE mine = {};
      mine.process = GetCurrentProcessId();
      const std::wstring home = home_dir_at_start;
      wcsncpy(mine.glimra_dir, home.c_str(), HOST_PATH_SIZE - 1);
      *shared = mine;
      UnmapViewOfFile(shared);
    }
    return RUN_LOCK::held;
  }
  if (shared != nullptr) {
    HOLDER_NOTE theirs = *shared;
    theirs.glimra_dir[HOST_PATH_SIZE - 1] = L'\0';
    holder.process = long(theirs.process);
    holder.glimra_dir = utf8_of(theirs.glimra_dir, wcslen(theirs.glimra_dir));
    UnmapViewOfFile(shared);
  }
  if (section != nullptr) CloseHandle(section);
  CloseHandle(h);
  return RUN_LOCK::busy;
}
