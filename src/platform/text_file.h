// DOS text streams: reading delivers CR LF as LF and stops at the first 1Ah;
// writing stores every LF as CR LF. A lone CR is an ordinary byte.
#pragma once

#include "platform/printf_format.h"

#include <cstddef>

#include "platform/host_file.h"

struct TEXT_FILE {
  HOST_FILE file;
  bool is_open = false;
  bool writing = false;
  bool failed = false;  // a write or read error happened
  bool at_end = false;  // end of file or 1Ah met
  long long position = 0;
  size_t length = 0, next = 0;
  int pushed_back = -1;
  char buffer[4096];
};

[[nodiscard]] bool text_open_read(TEXT_FILE& text, const char* dos_path);   // false: cannot open
[[nodiscard]] bool text_open_write(TEXT_FILE& text, const char* dos_path);  // creates or empties
int text_getc(TEXT_FILE& text);                    // next char (0..255) or -1
void text_ungetc(TEXT_FILE& text, int c);          // one character of push-back
// As fgets: at most size-1 characters, up to and including a LF; null at end
// or after a read error.
char* text_gets(TEXT_FILE& text, char* out, int size);
void text_write(TEXT_FILE& text, const char* bytes, size_t count);  // no-op unless open
void text_puts(TEXT_FILE& text, const char* s);
void text_printf(TEXT_FILE& text, const char* format, ...) PRINTF_FORMAT(2, 3);
// Where the next byte written goes (0 when not open for writing).
long long text_tell(const TEXT_FILE& text);
// Takes back what was written from `at` on (a position text_tell gave):
// dropped from the buffer, or cut off the file when already written out.
// False when the file could not be cut.
[[nodiscard]] bool text_cut_back(TEXT_FILE& text, long long at);
// False when any write failed (`failed` stays set after the close); no-op
// (true) when closed.
[[nodiscard]] bool text_close(TEXT_FILE& text);
// Writes out what is buffered and commits the file to the disk, so it
// survives a crash; false when any write so far failed. True when closed.
[[nodiscard]] bool text_sync(TEXT_FILE& text);
