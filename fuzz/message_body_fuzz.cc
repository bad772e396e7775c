// GLIMRA.TXT's bytes through the message-body loader. The body must stay in
// its 40,000-byte buffer (at most 39,999 characters and the NUL), hold at most
// 200 lines, and be what the loading rules make of the text: lines taken in
// pieces of at most 255 characters, each ended by one CR, an empty line made
// one blank, the body ending before the line that would not fit.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "msgbase/anniversary_message.h"

namespace {

void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "message body: %s %s\n", what, detail.c_str());
  std::abort();
}

// The body the rules give for the text the DOS stream delivers. A piece of
// exactly 255 characters followed by its line end is one line (the line end
// is not a blank line of its own); a NUL byte ends the line it is in.
std::string model_body(const std::string& text, size_t* lines_out) {
  std::string body;
  size_t next = 0, lines = 0;
  while (lines < 200 && next < text.size()) {
    size_t end = next;
    while (end < text.size() && end - next < 255 && text[end] != '\n') ++end;
    if (end < text.size() && text[end] == '\n' && end - next < 255) ++end;
    std::string piece = text.substr(next, end - next);
    next = end;
    if (piece.size() == 255 && piece.find('\0') == std::string::npos && piece.back() != '\n' &&
        next < text.size() && text[next] == '\n')
      ++next;
    std::string line = piece.substr(0, piece.find('\0'));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty()) line = " ";
    if (body.size() + line.size() + 1 >= MESSAGE_BODY_SIZE) break;
    body += line + "\r";
    ++lines;
  }
  *lines_out = lines;
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string message;
  if (!fuzz_start_dos("glimra-fuzz-body", message)) fail("dos_init:", message);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_IN_DIR in_dir;
  fuzz_write_file(fuzz_dir + "/GLIMRA.TXT", std::string(reinterpret_cast<const char*>(data), size));
  if (load_message_body("GLIMRA.TXT") != BODY_STATUS::loaded) fail("not loaded");
  const size_t length = strnlen(message_body, MESSAGE_BODY_SIZE);
  if (length >= MESSAGE_BODY_SIZE) fail("no NUL inside the 40,000 bytes");

  const std::string text = dos_text_of(data, size);
  size_t lone_crs = 0;
  for (char c : text) lone_crs += c == '\r';
  size_t crs = 0;
  for (size_t i = 0; i < length; ++i) crs += message_body[i] == '\r';
  // CRs of the text itself are ordinary bytes of its lines.
  if (crs > 200 + lone_crs) fail("more than 200 lines");
  if (length > 0 && message_body[length - 1] != '\r') fail("the body does not end a line");

  size_t lines = 0;
  const std::string expected = model_body(text, &lines);
  if (std::string(message_body, length) != expected) {
    fail("body differs from the rules:",
         "length " + std::to_string(length) + " expected " + std::to_string(expected.size()) +
             " (" + std::to_string(lines) + " lines)");
  }
  return 0;
}
