// The anniversary message's body, read once from the operator's text file,
// and its subject.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos_paths.h"
#include "msgbase/message_body.h"
#include "platform/text_file.h"
#include "platform/tidy.h"
#include "platform/utf8_to_cp437.h"

char* message_body = nullptr;
BODY_FACTS message_body_facts;

namespace {

constexpr size_t PIECE_CHARS = 255;
constexpr int MAX_LINES = 200;
// The most of the file the body can use: 200 pieces of 255 characters of up
// to four UTF-8 bytes each, with their line ends. A file is UTF-8 or CP437 as
// a whole, judged on this much.
constexpr size_t MAX_READ = MAX_LINES * (4 * PIECE_CHARS + 1);

char* file_text = nullptr;  // the file as the text stream delivers it

// Up to MAX_LINES lines or MAX_READ bytes; sets `cut` when the limit, not the
// end of the file, stopped the read, and `more` when the file goes on after
// what was read.
size_t read_text(TEXT_FILE& text, bool& cut, bool& more) {
  size_t length = 0;
  int lines = 0;
  cut = false;
  more = false;
  int c;
  while (lines < MAX_LINES && (c = text_getc(text)) != -1) {
    if (length == MAX_READ) {
      cut = more = true;
      break;
    }
    file_text[length++] = static_cast<char>(c);
    if (c == '\n') ++lines;
  }
  if (lines == MAX_LINES && text_getc(text) != -1) more = true;
  return length;
}

// Appends one line of at most 255 characters, as the body takes it: up to its
// first NUL (a binary file), " " when empty, then a CR. False when it does
// not fit.
bool append_line(const char* piece, size_t length, size_t& body_length) {
  const void* nul = std::memchr(piece, '\0', length);
  if (nul != nullptr) length = static_cast<size_t>(static_cast<const char*>(nul) - piece);
  if (length == 0) {
    piece = " ";
    length = 1;
  }
  if (body_length + length + 1 >= MESSAGE_BODY_SIZE) return false;
  std::memcpy(message_body + body_length, piece, length);
  body_length += length;
  message_body[body_length++] = '\r';
  message_body[body_length] = '\0';
  return true;
}

}  // namespace

BODY_STATUS load_message_body(const char* file_name, HOST_FILE* failed) {
  if (failed != nullptr) *failed = HOST_FILE();
  if (!dos_exists(file_name)) {
    if (failed != nullptr) failed->last_errno = dos_last_errno();
    return BODY_STATUS::missing;
  }
  if (message_body == nullptr) {
    message_body = static_cast<char*>(std::malloc(MESSAGE_BODY_SIZE));
    if (message_body == nullptr) return BODY_STATUS::no_memory;
  }
  if (file_text == nullptr) {
    file_text = static_cast<char*>(std::malloc(MAX_READ));
    if (file_text == nullptr) return BODY_STATUS::no_memory;
  }
  message_body[0] = '\0';
  BODY_FACTS& facts = message_body_facts;
  facts = BODY_FACTS{};

  static TEXT_FILE text;  // its 4 KB buffer stays off the stack
  if (!text_open_read(text, file_name)) {
    if (failed != nullptr) *failed = text.file;
    return BODY_STATUS::unreadable;
  }
  bool cut = false, more = false;
  size_t length = read_text(text, cut, more);
  // A read error would post part of the text as if it were all of it.
  if (text.failed) {
    if (failed != nullptr) *failed = text.file;
    (void)text_close(text);
    return BODY_STATUS::unreadable;
  }
  (void)text_close(text);
  if (cut) length = utf8_whole_length(file_text, length);
  facts.converted = is_utf8_text(file_text, length);
  // Converted before the lines are measured: the limits count CP437 characters.
  length = text_to_cp437(file_text, length, &facts.lost);

  size_t body_length = 0;
  int lines = 0;
  size_t at = 0;
  while (at < length && lines < MAX_LINES) {
    const char* end = static_cast<const char*>(std::memchr(file_text + at, '\n', length - at));
    const size_t line_end = end != nullptr ? static_cast<size_t>(end - file_text) : length;
    if (line_end - at > PIECE_CHARS) ++facts.pieces;
    // A longer line is taken in pieces of 255, each a line of its own.
    do {
      const size_t piece = std::min(PIECE_CHARS, line_end - at);
      if (!append_line(file_text + at, piece, body_length)) {
        facts.size_dropped = true;
        facts.lines = lines;
        facts.characters = body_length;
        return BODY_STATUS::loaded;
      }
      at += piece;
      ++lines;
    } while (at < line_end && lines < MAX_LINES);
    at = line_end + 1;
  }
  facts.lines = lines;
  facts.characters = body_length;
  facts.lines_dropped = more || at < length;
  return BODY_STATUS::loaded;
}

void compose_subject(char* subject, const char* bbs_name) {
  static const char prefix[] = "Happy Anniversary From:---> ";
  constexpr size_t SUBJECT_CHARS = 78;
  size_t n = sizeof prefix - 1;
  std::memcpy(subject, prefix, n);
  size_t name_length = strnlen(bbs_name, SUBJECT_CHARS - n);
  std::memcpy(subject + n, bbs_name, name_length);
  subject[n + name_length] = '\0';
  strip_newline(subject);
}
