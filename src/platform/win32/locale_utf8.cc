#include "platform/locale_utf8.h"

#include <windows.h>

// A console is written in wide characters (host_streams.cc), which the
// program's UTF-8 reaches whole; a file or a pipe gets what Linux would
// write under a UTF-8 locale only when the sysop asks for it with
// chcp 65001.
bool locale_is_utf8() {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return true;
  return GetConsoleOutputCP() == CP_UTF8;
}
