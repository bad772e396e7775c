#include "platform/locale_utf8.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstring>

bool locale_is_utf8() {
  static int known = -1;
  if (known >= 0) return known != 0;
  // Asked, then the C locale is put back: the program's own text handling
  // must not change with the sysop's locale.
  const char* previous = setlocale(LC_CTYPE, nullptr);
  char saved[64] = "C";
  if (previous != nullptr && strlen(previous) < sizeof(saved)) strcpy(saved, previous);
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  }
  setlocale(LC_CTYPE, saved);
  known = utf8 ? 1 : 0;
  return utf8;
}
