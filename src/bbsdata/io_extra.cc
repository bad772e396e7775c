/*
 * Moves single bytes, lines and strings through a STREAM with the whole file locked for one host
 * transfer, and reads DOS text sequentially through a fixed table of buffered readers. The stream
 * calls go through read_once or write_once, which take the lock, transfer at stream.position and
 * unlock. read_once leaves the position alone, so its callers advance it by what they consumed,
 * while write_once advances it itself. The readers use locked_read instead, and a handle is an
 * index into the table.
 */
#include "bbsdata/io_extra.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// unlocked means go ahead with nothing to release; timed_out means do not transfer, and also
// covers a closed stream or a failed lock.
enum class WHOLE { unlocked, locked, timed_out };

// The whole file, for one operation. The transfer inside goes straight to
// the host: a locked_read would lock and then unlock a part of the region,
// which would leave the rest of the file held and that part not.
WHOLE lock_whole(STREAM& stream, int64_t& length) {
  length = 0;
  if (!stream.is_open) return WHOLE::timed_out;
  // A deny-write stream already holds the whole file from open to close, so a second lock is not
  // needed.
  if (share_loaded == 0 || stream.deny_write_held) return WHOLE::unlocked;
  int32_t bytes = file_length(stream);
  if (bytes <= 0) return WHOLE::unlocked;
  length = bytes;
  return lock_region(stream, 0, length) ? WHOLE::locked : WHOLE::timed_out;
}

void unlock_whole(STREAM& stream, WHOLE state, int64_t length) {
  // Takes the length measured at lock time, since a write may have grown the file: locked at 100
  // bytes and grown to 110, it still releases 0 to 100, the exact range lock_region recorded as
  // held.
  if (state == WHOLE::locked) unlock_region(stream, 0, length);
}

size_t read_once(STREAM& stream, void* buffer, size_t size) {
  int64_t length = 0;
  WHOLE state = lock_whole(stream, length);
  if (state == WHOLE::timed_out) return 0;
  size_t moved = host_read_at(stream.file, buffer, size, stream.position);
  unlock_whole(stream, state, length);
  return moved;
}

bool write_once(STREAM& stream, const void* bytes, size_t size) {
  int64_t length = 0;
  WHOLE state = lock_whole(stream, length);
  if (state == WHOLE::timed_out) return false;
  size_t moved = host_write_at(stream.file, bytes, size, stream.position);
  // A short write still advances the position by the bytes that went out, although the result is
  // false.
  stream.position += int64_t(moved);
  unlock_whole(stream, state, length);
  return moved == size;
}

// buffer[next] to buffer[length - 1] are the bytes not yet delivered. at_end stops further reads,
// and failed tells whether a fault rather than the end set it.
struct READER {
  bool in_use = false;
  bool at_end = false;
  bool failed = false;
  STREAM stream;
  size_t length = 0, next = 0;
  unsigned char buffer[READER_BUFFER];
};

READER readers[READER_COUNT];

READER* reader_of(int handle) {
  if (handle < 0 || handle >= READER_COUNT || !readers[handle].in_use) return nullptr;
  return &readers[handle];
}

int next_byte(READER& r) {
  if (r.next == r.length) {
    if (r.at_end) return -1;
    // A short block is delivered before the end is noticed: a 5000-byte file gives 4096 bytes,
    // then 904, then 0.
    size_t moved = locked_read(r.buffer, 1, READER_BUFFER, r.stream);
    if (moved == 0) {
      r.at_end = true;
      r.failed = r.stream.last_fault != TRANSFER_FAULT::end_of_file &&
                 r.stream.last_fault != TRANSFER_FAULT::none;
      return -1;
    }
    r.length = moved;
    r.next = 0;
  }
  return r.buffer[r.next++];
}

}  // namespace

int locked_getc(STREAM& stream) {
  unsigned char c;
  if (read_once(stream, &c, 1) != 1) return -1;
  stream.position += 1;
  return c;
}

int locked_putc(int c, STREAM& stream) {
  unsigned char byte = static_cast<unsigned char>(c);
  // Returns the byte as written, so a c of -1 stores FFh and gives 255, distinct from the failure
  // value.
  return write_once(stream, &byte, 1) ? byte : -1;
}

char* locked_gets(char* buffer, int size, STREAM& stream) {
  if (buffer == nullptr || size < 1) return nullptr;
  buffer[0] = '\0';
  if (size == 1) return nullptr;
  size_t got = read_once(stream, buffer, size_t(size - 1));
  if (got == 0) return nullptr;
  const char* line_end = static_cast<const char*>(std::memchr(buffer, '\n', got));
  // Reads ahead but consumes only through the line feed: with "AB\r\nCD" the position moves 4 and
  // CD is left for the next call. The CR stays in the buffer.
  size_t taken = line_end != nullptr ? size_t(line_end - buffer) + 1 : got;
  buffer[taken] = '\0';
  stream.position += int64_t(taken);
  return buffer;
}

int locked_puts(const char* text, STREAM& stream) {
  if (text == nullptr) return -1;
  size_t length = strlen(text);
  if (length == 0) return stream.is_open ? 0 : -1;
  return write_once(stream, text, length) ? 0 : -1;
}

int locked_printf(STREAM& stream, const char* format, ...) {
  if (format == nullptr) return -1;
  char local[512];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (length < 0) return -1;
  char* text = local;
  // vsnprintf returns the full length without the NUL, so 511 fits in local and 512 does not. The
  // first pass used up args, hence the second va_start.
  if (size_t(length) >= sizeof local) {
    text = static_cast<char*>(malloc(size_t(length) + 1));
    if (text == nullptr) return -1;
    va_start(args, format);
    vsnprintf(text, size_t(length) + 1, format, args);
    va_end(args);
  }
  bool ok = length == 0 ? stream.is_open : write_once(stream, text, size_t(length));
  if (text != local) free(text);
  return ok ? length : -1;
}

char* locked_read_string(char* buffer, size_t size, STREAM& stream) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  if (size == 1) return buffer;
  // Reads size bytes, not size - 1, so that the NUL of a string that just fits is seen and
  // skipped. With size 8, seven characters and a NUL move the position 8; eight characters without
  // a NUL deliver 7 and leave the eighth.
  size_t got = read_once(stream, buffer, size);
  const char* nul = static_cast<const char*>(std::memchr(buffer, '\0', got));
  if (nul != nullptr) {
    stream.position += int64_t(nul - buffer) + 1;
    return buffer;
  }
  size_t taken = got < size ? got : size - 1;
  buffer[taken] = '\0';
  stream.position += int64_t(taken);
  return buffer;
}

int reader_open(const char* path) {
  for (int handle = 0; handle < READER_COUNT; ++handle) {
    READER& r = readers[handle];
    if (r.in_use) continue;
    if (shared_open(r.stream, path, "rb", SHARE_DENY_NONE) != OPEN_STATUS::ok) return -1;
    // Set only after a successful open, so a failed one leaves the slot free.
    r.in_use = true;
    r.at_end = r.failed = false;
    r.length = r.next = 0;
    return handle;
  }
  return -1;
}

int reader_getc(int handle) {
  READER* r = reader_of(handle);
  if (r == nullptr) return -1;
  int c = next_byte(*r);
  if (c == 0x1A) {
    r->at_end = true;  // nothing after the DOS end-of-file mark is text
    // next_byte hands out buffered bytes before it looks at at_end, so the rest of the block must
    // be dropped too.
    r->next = r->length;
    return -1;
  }
  if (c != '\r') return c;
  int after = next_byte(*r);
  if (after == '\n') return '\n';
  // Stepping back is possible even if the call refilled the buffer, because next_byte has just
  // advanced next to at least 1.
  if (after != -1) --r->next;  // the byte stays for the next call
  return '\r';
}

char* reader_gets(int handle, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return nullptr;
  buffer[0] = '\0';
  int used = 0;
  while (used < size - 1) {
    int c = reader_getc(handle);
    if (c == -1) break;
    buffer[used++] = char(c);
    if (c == '\n') break;
  }
  buffer[used] = '\0';
  // An end or failure in mid-line still returns the part read; the following call gives null. A
  // size of 1 always gives null.
  return used == 0 ? nullptr : buffer;
}

bool reader_failed(int handle) {
  READER* r = reader_of(handle);
  // Ask before reader_close: a closed handle gives false.
  return r != nullptr && r->failed;
}

void reader_close(int handle) {
  READER* r = reader_of(handle);
  if (r == nullptr) return;
  stream_close(r->stream);
  r->in_use = false;
}

void reader_close_all() {
  for (int handle = 0; handle < READER_COUNT; ++handle) reader_close(handle);
}
