// The printf-checking attribute of the program's own formatting functions.
// mingw-w64's compiler reads "printf" as msvcrt's dialect (no %zu); the
// Windows build formats with the C99 printf (__USE_MINGW_ANSI_STDIO), which
// is gnu_printf there.
#pragma once

#if defined(__MINGW32__)
#define PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#endif
