// The anniversary message's body, read once from the operator's text file,
// and its subject.
#include <cstdlib>
#include <cstring>

#include "platform/dos_paths.h"
#include "msgbase/anniversary_message.h"
#include "platform/text_file.h"
#include "reports/tidy.h"

char* message_body = nullptr;

namespace {

constexpr int LINE_SIZE = 256;  // 255 characters and the NUL
constexpr int MAX_LINES = 200;

// A piece of 255 characters stops just before the line end when the line is
// exactly 255 long; that line end belongs to the piece, not to a blank line
// of its own.
void take_line_end_after_full_piece(TEXT_FILE& text, const char* piece) {
  size_t length = std::strlen(piece);
  if (length != LINE_SIZE - 1 || piece[length - 1] == '\n') return;
  int c = text_getc(text);
  if (c != '\n' && c != -1) text_ungetc(text, c);
}

}  // namespace

BODY_STATUS load_message_body(const char* file_name) {
  if (!dos_exists(file_name)) return BODY_STATUS::missing;
  if (message_body == nullptr) {
    message_body = static_cast<char*>(std::malloc(MESSAGE_BODY_SIZE));
    if (message_body == nullptr) return BODY_STATUS::no_memory;
  }
  message_body[0] = '\0';

  static TEXT_FILE text;  // its 4 KB buffer stays off the stack
  if (!text_open_read(text, file_name)) return BODY_STATUS::unreadable;

  size_t body_length = 0;
  int lines = 0;
  char line[LINE_SIZE];
  while (lines < MAX_LINES && text_gets(text, line, LINE_SIZE) != nullptr) {
    // The raw read may hold NUL bytes (a binary file); the line ends at the first.
    take_line_end_after_full_piece(text, line);
    strip_newline(line);
    if (line[0] == '\0') std::strcpy(line, " ");
    size_t length = std::strlen(line);
    if (body_length + length + 1 >= MESSAGE_BODY_SIZE) break;
    std::memcpy(message_body + body_length, line, length);
    body_length += length;
    message_body[body_length++] = '\r';
    message_body[body_length] = '\0';
    ++lines;
  }
  text_close(text);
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
