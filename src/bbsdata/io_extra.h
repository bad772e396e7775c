// The rest of the shared I/O layer, which the monthly run does not use:
// transfers that lock the whole file for one operation, and sequential
// readers of DOS text over locked block reads.
#pragma once

#include <cstddef>

#include "bbsdata/io_shared.h"
#include "platform/printf_format.h"

// Each locks bytes 0 .. the file's length (when share_loaded and the file is
// not empty; same attempts as the record locks), performs its one operation
// at the stream's position and unlocks. A lock time-out moves nothing and
// gives the end-of-file result: -1, null, or an empty string.
int locked_getc(STREAM& stream);                               // 0..255 or -1
int locked_putc(int c, STREAM& stream);                        // c, or -1
char* locked_gets(char* buffer, int size, STREAM& stream);     // as fgets; null at end
int locked_puts(const char* text, STREAM& stream);             // 0, or -1
// Formats as printf does (the text is an argument, never the format) and
// writes the result; the number of bytes written, or -1.
int locked_printf(STREAM& stream, const char* format, ...) PRINTF_FORMAT(2, 3);
// The NUL-terminated string at the position, at most size - 1 characters;
// the position moves past its NUL. buffer always ends up terminated.
char* locked_read_string(char* buffer, size_t size, STREAM& stream);

// Sequential readers, up to READER_COUNT open at once ("rb", deny-none).
// Byte 1Ah ends the file; CR LF is delivered as LF alone.
constexpr int READER_COUNT = 20;
constexpr size_t READER_BUFFER = 4096;

int reader_open(const char* path);                          // handle 0..19, or -1
int reader_getc(int handle);                                // 0..255, or -1 at the end
char* reader_gets(int handle, char* buffer, int size);      // as fgets; null at the end
// Whether the reading ended early: a lock time-out or a disk error, not the end.
bool reader_failed(int handle);
void reader_close(int handle);
void reader_close_all();
