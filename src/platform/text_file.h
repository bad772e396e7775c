// DOS text streams: reading delivers CR LF as LF and stops at the first 1Ah;
// writing stores every LF as CR LF. A lone CR is an ordinary byte.
#pragma once

#include "platform/printf_format.h"

#include <cstddef>

#include "platform/host_file.h"

// A DOS path kept by a file made new (a directory of 80 characters and a
// name of 8.3 fit).
constexpr size_t TEXT_PATH_SIZE = 112;

struct TEXT_FILE {
  HOST_FILE file;
  bool is_open = false;
  bool writing = false;
  bool failed = false;  // a write or read error happened
  bool at_end = false;  // end of file or 1Ah met
  long long position = 0;
  size_t length = 0, next = 0;
  int pushed_back = -1;
  // A file made new (text_open_new) waits under temp_path, closed or not,
  // until it is put in place over final_path or discarded.
  bool pending = false;
  char final_path[TEXT_PATH_SIZE] = "";
  char temp_path[TEXT_PATH_SIZE] = "";
  char place_reason[120] = "";  // why it could not be put in place
  char buffer[4096];
};

[[nodiscard]] bool text_open_read(TEXT_FILE& text, const char* dos_path);   // false: cannot open
[[nodiscard]] bool text_open_write(TEXT_FILE& text, const char* dos_path);  // creates or empties
// Makes a file that replaces final_dos only when it is put in place: it is
// written under temp_name in final_dos's directory, made new there (a
// leftover of an earlier run is removed first; nothing is ever written
// through a name already there, a link included), so final_dos and
// whatever it links to are untouched until text_put_in_place, and for good
// after text_discard. final_dos is kept, so a later change of directory does
// not move it: give it whole. What stands at final_dos refuses the file,
// as a run that empties files would be refused: not a regular file, a file
// with other names (a hard link: replacing it would part them), or one
// this user could not write.
[[nodiscard]] bool text_open_new(TEXT_FILE& text, const char* final_dos, const char* temp_name);
// The reason given for a file with other names.
constexpr const char* HARD_LINK_TEXT = "it is a hard link: the file has other names as well";
// Puts a file made new in place: what is buffered written out, the file
// committed to the disk and closed, renamed over its final name, and that
// name's directory committed, so a power cut after it keeps the new file.
// False when any of it failed (the reason: text_failure_text): the final
// name then holds its old file and the new one is removed, or, when only
// the directory's commit failed, the new one stands unsynced. True and
// nothing done when nothing is pending.
[[nodiscard]] bool text_put_in_place(TEXT_FILE& text);
// Closes a file made new and removes it: its final name keeps what it held.
void text_discard(TEXT_FILE& text);
// Why the last open, write, close or put-in-place of the file failed.
const char* text_failure_text(const TEXT_FILE& text);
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
