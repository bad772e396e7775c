// The standard streams on Windows. A console is written as wide text: the
// portable code hands it UTF-8 (locale_is_utf8 says so for a console), and
// WriteConsoleW shows each DOS glyph whatever the console's font and code
// page. Anything else (a file, a pipe) gets the bytes as they are, but for
// CR LF line ends on standard output and error.
#include "platform/host_streams.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/win32/win_text.h"

namespace {

HANDLE handle_of_stream(int stream) {
  if (stream == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (stream == 2) return GetStdHandle(STD_ERROR_HANDLE);
  if (stream == 0) return GetStdHandle(STD_INPUT_HANDLE);
  return INVALID_HANDLE_VALUE;
}

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// A UTF-8 sequence or an escape sequence cut between two writes waits here
// for its rest: a console may not keep either across two writes (wine's
// does not).
std::string pending[3];

// Where an escape sequence left unfinished at the end of `text` starts, or
// text.size().
size_t unfinished_escape(const std::string& text) {
  const size_t esc = text.rfind('\x1b');
  if (esc == std::string::npos || text.size() - esc > 32) return text.size();
  if (esc + 1 == text.size()) return esc;
  if (text[esc + 1] != '[') return text.size();
  for (size_t i = esc + 2; i < text.size(); ++i)
    if (text[i] >= 0x40 && text[i] <= 0x7E) return text.size();  // its final byte
  return esc;
}

int64_t console_write(int stream, HANDLE h, const char* bytes, size_t size) {
  std::string& text = pending[stream];
  text.append(bytes, size);
  size_t whole = text.size();
  // Back to the start of an unfinished sequence at the end, if any.
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char c = (unsigned char)text[text.size() - back];
    if ((c & 0xC0) == 0x80) continue;
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > back) whole = text.size() - back;
    break;
  }
  whole = std::min(whole, unfinished_escape(text));
  const std::wstring wide = wide_of(text.substr(0, whole));
  size_t done = 0;
  while (done < wide.size()) {
    DWORD put = 0;
    if (!WriteConsoleW(h, wide.data() + done, DWORD(wide.size() - done), &put, nullptr) || put == 0) {
      text.clear();
      errno = EIO;
      return -1;
    }
    done += put;
  }
  text.erase(0, whole);
  return int64_t(size);
}

// A file or pipe behind standard output or error (glimra.log, a Task
// Scheduler's capture) is a Windows text file: each line ends in CR LF, as
// the C runtime's text mode would end it, and a CR the text already has is
// not doubled, even when a write ends between the two.
bool ended_in_cr[3];

int64_t text_write(int stream, HANDLE h, const char* bytes, size_t size) {
  std::string text;
  text.reserve(size + size / 16 + 1);
  bool cr = ended_in_cr[stream];
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n' && !cr) text.push_back('\r');
    text.push_back(bytes[i]);
    cr = bytes[i] == '\r';
  }
  // Written whole, so the count returned is the caller's own.
  size_t done = 0;
  while (done < text.size()) {
    DWORD put = 0;
    const size_t part = std::min(text.size() - done, size_t(0x40000000));
    if (!WriteFile(h, text.data() + done, DWORD(part), &put, nullptr)) {
      last_errno_now();
      return -1;
    }
    if (put == 0) {
      errno = EIO;
      return -1;
    }
    done += put;
  }
  ended_in_cr[stream] = cr;
  return int64_t(size);
}

}  // namespace

int64_t stream_write(int stream, const void* bytes, size_t size) {
  HANDLE h = handle_of_stream(stream);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (stream >= 1 && stream <= 2 && is_console(h))
    return console_write(stream, h, static_cast<const char*>(bytes), size);
  if (stream >= 1 && stream <= 2) return text_write(stream, h, static_cast<const char*>(bytes), size);
  DWORD put = 0;
  if (!WriteFile(h, bytes, DWORD(size > 0x40000000 ? 0x40000000 : size), &put, nullptr)) {
    last_errno_now();
    return -1;
  }
  return int64_t(put);
}

// Writes to a pipe or a console block until they are done; there is
// nothing to wait for.
bool stream_wait_writable(int, int) { return true; }

bool stream_is_terminal(int stream) { return is_console(handle_of_stream(stream)); }

bool stream_window(int stream, int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle_of_stream(stream), &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

// Windows 10 and later draw the sequences once asked (virtual terminal
// processing); an older console, or one that refuses, is written as lines.
bool stream_draws_ansi(int stream) {
  HANDLE h = handle_of_stream(stream);
  DWORD mode = 0;
  if (!is_console(h) || !GetConsoleMode(h, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool streams_same_file(int a, int b) {
  HANDLE ha = handle_of_stream(a), hb = handle_of_stream(b);
  if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE || ha == nullptr || hb == nullptr) return false;
  if (ha == hb) return true;
  if (is_console(ha) && is_console(hb)) return true;  // one window
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!GetFileInformationByHandle(ha, &ia) || !GetFileInformationByHandle(hb, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}
