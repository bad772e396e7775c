// The standard streams as the console and the cause lines use them: numbered
// as the C library numbers them (1 standard output, 2 standard error), on
// every host.
#pragma once

#include <cstddef>
#include <cstdint>

// One write of up to `size` bytes: the count written, or -1 with errno set.
// An interrupted write is made again here; EAGAIN (a non-blocking stream that
// is full) comes back to the caller. Safe in a signal handler.
int64_t stream_write(int stream, const void* bytes, size_t size);
// Waits up to `milliseconds` for room to write; false when none came.
bool stream_wait_writable(int stream, int milliseconds);
bool stream_is_terminal(int stream);
// The terminal's window; false, and both left as they were, when the stream
// has none.
bool stream_window(int stream, int& columns, int& rows);
// Whether the stream is a console that itself draws the ANSI cursor and
// colour sequences, with no terminal database to ask (the Windows console,
// once asked to): false on a host whose terminals are described by TERM.
bool stream_draws_ansi(int stream);
// Whether two streams lead to one file, pipe or terminal.
bool streams_same_file(int a, int b);
