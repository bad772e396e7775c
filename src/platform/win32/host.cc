// Clock, environment and plain output on Windows.
#include "platform/host.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/host_streams.h"
#include "platform/win32/win_text.h"

namespace {

#ifdef GLIMRA_TEST_CLOCK
// Test builds only: GLIMRA_TEST_DATE="YYYY-MM-DD HH:MM:SS" stands for the
// clock, which libfaketime cannot reach in a Windows program.
bool test_time(LOCAL_TIME& result) {
  const char* value = env_text("GLIMRA_TEST_DATE");
  if (value == nullptr) return false;
  LOCAL_TIME t;
  if (std::sscanf(value, "%4d-%2d-%2d %2d:%2d:%2d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                  &t.second) != 6)
    return false;
  result = t;
  return true;
}
#endif

}  // namespace

LOCAL_TIME local_time_at(int64_t unix_seconds) {
  LOCAL_TIME result;
  constexpr int64_t FILETIME_UNIX_SECONDS = 11644473600LL;
  if (unix_seconds < -FILETIME_UNIX_SECONDS) return result;
  const uint64_t ticks = uint64_t(unix_seconds + FILETIME_UNIX_SECONDS) * 10000000u;
  FILETIME utc, local;
  utc.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
  utc.dwHighDateTime = DWORD(ticks >> 32);
  SYSTEMTIME fields;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields))
    return result;
  result.year = fields.wYear;
  result.month = fields.wMonth;
  result.day = fields.wDay;
  result.hour = fields.wHour;
  result.minute = fields.wMinute;
  result.second = fields.wSecond;
  return result;
}

LOCAL_TIME local_time_now() {
  LOCAL_TIME result;
#ifdef GLIMRA_TEST_CLOCK
  if (test_time(result)) return result;
#endif
  SYSTEMTIME now;
  GetLocalTime(&now);
  result.year = now.wYear;
  result.month = now.wMonth;
  result.day = now.wDay;
  result.hour = now.wHour;
  result.minute = now.wMinute;
  result.second = now.wSecond;
  return result;
}

// Read through the wide API and kept as UTF-8, one copy per name, so the
// pointer stays good for the run as getenv's does.
const char* env_text(const char* name) {
  if (name == nullptr) return nullptr;
  static std::map<std::string, std::string> kept;
  const std::wstring wide_name = wide_of(name);
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
    return kept[name].assign("").c_str();  // set, and empty
  }
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  value.resize(size);
  return kept[name].assign(utf8_of(value)).c_str();
}

int print_to_output(const char* text) {
  size_t left = text == nullptr ? 0 : strlen(text);
  while (left > 0) {
    const int64_t n = stream_write(1, text, left);
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text += n;
    left -= size_t(n);
  }
  return 0;
}

// A closed standard handle is null on Windows and is never handed to a
// file the program opens: nothing to fill.
void fill_standard_descriptors() {}
