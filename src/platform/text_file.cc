// DOS text streams over host files, buffered 4096 bytes at a time.

#include "platform/text_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/write_access.h"

namespace {

constexpr int CONTROL_Z = 0x1A;

void reset(TEXT_FILE& text) {
  text.file = HOST_FILE();
  text.pending = false;
  text.final_path[0] = text.temp_path[0] = text.place_reason[0] = '\0';
  text.is_open = false;
  text.writing = false;
  text.failed = false;
  text.at_end = false;
  text.position = 0;
  text.length = 0;
  text.next = 0;
  text.pushed_back = -1;
}

// Refills the buffer; false at end of file or on a read error.
bool fill(TEXT_FILE& text) {
  if (text.at_end) return false;
  // Cleared first, because a short count alone may just be the end of the file; only an error
  // number set by this read marks a failure.
  text.file.last_errno = 0;
  size_t got = host_read_at(text.file, text.buffer, sizeof text.buffer, text.position);
  if (got < sizeof text.buffer && text.file.last_errno != 0) text.failed = true;
  // The host offset of the next block, not of the next character delivered.
  text.position += (long long)got;
  text.length = got;
  text.next = 0;
  // Bytes that arrived together with an error are still handed out; the stream ends when a read
  // brings nothing.
  if (got == 0) {
    text.at_end = true;
    return false;
  }
  return true;
}

// The next stored byte, or -1.
int raw_byte(TEXT_FILE& text) {
  if (text.next >= text.length && !fill(text)) return -1;
  return static_cast<unsigned char>(text.buffer[text.next++]);
}

// The next stored byte without taking it, or -1.
int peek_byte(TEXT_FILE& text) {
  if (text.next >= text.length && !fill(text)) return -1;
  return static_cast<unsigned char>(text.buffer[text.next]);
}

void flush(TEXT_FILE& text) {
  if (text.length == 0) return;
  size_t put = host_write_at(text.file, text.buffer, text.length, text.position);
  if (put < text.length) text.failed = true;
  // What could not be written is dropped: retrying it would only repeat the
  // error, and `failed` already tells the caller.
  text.position += (long long)put;
  // Emptied on failure too, so put_byte has a free slot after calling flush.
  text.length = 0;
}

void put_byte(TEXT_FILE& text, char c) {
  if (text.length == sizeof text.buffer) flush(text);
  text.buffer[text.length++] = c;
}

bool writable(const TEXT_FILE& text) { return text.is_open && text.writing; }

}  // namespace

bool text_open_read(TEXT_FILE& text, const char* dos_path) {
  if (text.is_open) (void)text_close(text);  // left open by its owner: closed unchecked
  reset(text);
  if (host_open(text.file, dos_path, "rb") != OPEN_STATUS::ok) return false;
  text.is_open = true;
  return true;
}

bool text_open_write(TEXT_FILE& text, const char* dos_path) {
  if (text.is_open) (void)text_close(text);  // left open by its owner: closed unchecked
  reset(text);
  if (host_open(text.file, dos_path, "wb") != OPEN_STATUS::ok) {
    text.failed = true;  // a stream that never opened wrote nothing
    return false;
  }
  text.is_open = true;
  text.writing = true;
  return true;
}

int text_getc(TEXT_FILE& text) {
  if (!text.is_open || text.writing) return -1;
  // Comes before any look at the buffer, so a pushed-back character is delivered even after the
  // end was met, and without CR or 1Ah handling.
  if (text.pushed_back >= 0) {
    int c = text.pushed_back;
    text.pushed_back = -1;
    return c;
  }
  int c = raw_byte(text);
  if (c == CONTROL_Z) {
    text.at_end = true;
    // With the buffer dropped and at_end set, raw_byte must refill and fill refuses, so nothing
    // after the 1Ah is read.
    text.length = text.next = 0;
    return -1;
  }
  // The peek may refill the buffer, which is harmless as the CR is already in c. A pair split over
  // two blocks, CR at byte 4096 and LF at byte 4097, is still joined.
  if (c == '\r' && peek_byte(text) == '\n') {
    text.next++;
    return '\n';
  }
  return c;
}

void text_ungetc(TEXT_FILE& text, int c) {
  if (!text.is_open || text.writing || c < 0) return;
  // There is one slot: a second push-back before a read replaces the first.
  text.pushed_back = c & 0xFF;
}

char* text_gets(TEXT_FILE& text, char* out, int size) {
  if (out == nullptr || size <= 0 || !text.is_open || text.writing) return nullptr;
  int count = 0;
  while (count < size - 1) {
    int c = text_getc(text);
    if (c < 0) break;
    out[count++] = char(c);
    if (c == '\n') break;
  }
  out[count] = '\0';
  // A read error discards the characters already gathered, and since failed stays set, later calls
  // return null as well.
  if (text.failed) return nullptr;
  // With size 1 there is room for the terminator alone, so the result is an empty string and not
  // the end-of-file null.
  if (count == 0 && size > 1) return nullptr;
  return out;
}

void text_write(TEXT_FILE& text, const char* bytes, size_t count) {
  if (!writable(text) || bytes == nullptr) return;
  for (size_t i = 0; i < count; i++) {
    // Each LF gets its own CR without a look at the byte before it, so callers pass plain LF.
    if (bytes[i] == '\n') put_byte(text, '\r');
    put_byte(text, bytes[i]);
  }
}

void text_puts(TEXT_FILE& text, const char* s) {
  if (!writable(text) || s == nullptr) return;
  text_write(text, s, strlen(s));
}

void text_printf(TEXT_FILE& text, const char* format, ...) {
  if (!writable(text) || format == nullptr) return;
  char local[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so formatting a long text again needs its own copy.
  va_copy(again, args);
  int needed = vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (needed < 0) {
    // A negative result is a formatting error; nothing is written, and text_close will report it.
    text.failed = true;
  } else if (size_t(needed) < sizeof local) {
    text_write(text, local, size_t(needed));
  } else {
    // Reached from 1024 characters on: 1023 and the terminator just fill local.
    char* large = new (std::nothrow) char[size_t(needed) + 1];
    if (large == nullptr) {
      text.failed = true;
    } else {
      vsnprintf(large, size_t(needed) + 1, format, again);
      text_write(text, large, size_t(needed));
      delete[] large;
    }
  }
  va_end(again);
}

long long text_tell(const TEXT_FILE& text) {
  if (!writable(text)) return 0;
  return text.position + (long long)text.length;
}

bool text_cut_back(TEXT_FILE& text, long long at) {
  if (!writable(text) || at < 0 || at > text_tell(text)) return false;
  if (at >= text.position) {
    text.length = size_t(at - text.position);
    return true;
  }
  text.length = 0;
  if (!host_truncate(text.file, at)) {
    text.failed = true;
    return false;
  }
  text.position = at;
  return true;
}

bool text_close(TEXT_FILE& text) {
  if (!text.is_open) return true;
  if (text.writing) flush(text);
  bool ok = host_close(text.file) == 0 && !text.failed;
  bool failed = !ok;
  const int last_errno = text.file.last_errno;
  // A file made new keeps its place until it is put there or discarded.
  const bool pending = text.pending;
  char final_path[TEXT_PATH_SIZE], temp_path[TEXT_PATH_SIZE];
  std::memcpy(final_path, text.final_path, sizeof final_path);
  std::memcpy(temp_path, text.temp_path, sizeof temp_path);
  reset(text);
  // Kept for the caller to look at after the close, with the reason.
  text.failed = failed;
  if (failed) text.file.last_errno = last_errno;
  text.pending = pending;
  std::memcpy(text.final_path, final_path, sizeof final_path);
  std::memcpy(text.temp_path, temp_path, sizeof temp_path);
  return ok;
}

namespace {

// The temporary name in the directory of `final_dos` (so the rename that
// puts it in place stays in one directory); false when it does not fit.
bool temp_beside(const char* final_dos, const char* temp_name, char* out, size_t out_size) {
  size_t dir = 0;
  for (size_t i = 0; final_dos[i] != '\0'; ++i)
    if (final_dos[i] == '\\' || final_dos[i] == '/' || (i == 1 && final_dos[i] == ':')) dir = i + 1;
  const int n = std::snprintf(out, out_size, "%.*s%s", int(dir), final_dos, temp_name);
  return n > 0 && size_t(n) < out_size;
}

// What stands at the final name and could not be replaced by a new file as
// the run means to: why, or null when it may be.
const char* in_the_way(const char* final_dos, HOST_FILE& file) {
  const PATH_FACTS facts = host_path_facts(final_dos);
  if (!facts.exists) return nullptr;
  if (facts.kind != FILE_KIND::regular) {
    file.kind = facts.kind;
    file.last_errno = facts.kind == FILE_KIND::directory ? EISDIR : EINVAL;
    return host_failure_text(file);
  }
  if (facts.links > 1) return HARD_LINK_TEXT;
  // Emptying a file this user may not write would fail: so does replacing it.
  const WRITE_ACCESS access = host_write_access(final_dos);
  if (!access.writable) {
    file.last_errno = access.error != 0 ? access.error : EACCES;
    return host_failure_text(file);
  }
  return nullptr;
}

}  // namespace

bool text_open_new(TEXT_FILE& text, const char* final_dos, const char* temp_name) {
  if (text.is_open) (void)text_close(text);  // left open by its owner: closed unchecked
  text_discard(text);
  reset(text);
  text.failed = true;  // until it is open
  const size_t final_length = final_dos != nullptr ? strlen(final_dos) : TEXT_PATH_SIZE;
  if (final_length >= TEXT_PATH_SIZE || temp_name == nullptr ||
      !temp_beside(final_dos, temp_name, text.temp_path, sizeof text.temp_path)) {
    text.temp_path[0] = '\0';
    text.file.last_errno = ENAMETOOLONG;
    return false;
  }
  if (const char* why = in_the_way(final_dos, text.file)) {
    std::snprintf(text.place_reason, sizeof text.place_reason, "%s", why);
    return false;
  }
  (void)host_remove(text.temp_path);  // a leftover of a run that was killed
  if (host_open(text.file, text.temp_path, "xb") != OPEN_STATUS::ok) {
    // What could not be removed stands in the way under the temporary name.
    const PATH_FACTS temp = host_path_facts(text.temp_path);
    if (temp.exists) {
      HOST_FILE shown;
      shown.kind = temp.kind;
      std::snprintf(text.place_reason, sizeof text.place_reason, "%s, the name it is written under: %s",
                    temp_name, temp.kind == FILE_KIND::regular ? errno_text(text.file.last_errno)
                                                               : host_failure_text(shown));
    }
    return false;
  }
  text.failed = false;
  text.is_open = true;
  text.writing = true;
  text.pending = true;
  std::memcpy(text.final_path, final_dos, final_length + 1);
  return true;
}

bool text_put_in_place(TEXT_FILE& text) {
  if (text.is_open) {
    const bool synced = text_sync(text);
    if (!text_close(text) || !synced) text.failed = true;
  }
  if (!text.pending) return !text.failed;
  // Not whole: its final name keeps what it held, and the part written is
  // removed rather than left under the temporary name.
  if (text.failed ||
      !host_move(text.temp_path, text.final_path, text.place_reason, sizeof text.place_reason)) {
    text.failed = true;
    text_discard(text);
    return false;
  }
  text.pending = false;
  if (!host_sync_dir_of(host_path_for(text.final_path))) {
    text.failed = true;
    std::snprintf(text.place_reason, sizeof text.place_reason,
                  "its directory could not be committed to the disk");
    return false;
  }
  return true;
}

void text_discard(TEXT_FILE& text) {
  if (text.is_open) (void)text_close(text);
  if (text.pending) (void)host_remove(text.temp_path);
  text.pending = false;
}

const char* text_failure_text(const TEXT_FILE& text) {
  return text.place_reason[0] != '\0' ? text.place_reason : host_failure_text(text.file);
}

bool text_sync(TEXT_FILE& text) {
  if (!text.is_open) return true;
  if (text.writing) {
    // Our buffer must reach the host file before host_flush, or the commit would miss its last
    // bytes.
    flush(text);
    if (!host_flush(text.file)) text.failed = true;
  }
  return !text.failed;
}
