// GLIMRA.TXT's bytes through the message-body loader. The body must stay in
// its 40,000-byte buffer (at most 39,999 characters and the NUL), hold at most
// 200 lines, and be what the loading rules make of the text: lines taken in
// pieces of at most 255 characters, each ended by one CR, an empty line made
// one blank, the body ending before the line that would not fit.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "msgbase/message_body.h"
#include "platform/utf8_to_cp437.h"

namespace {

void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "message body: %s %s\n", what, detail.c_str());
  std::abort();
}

// The body the rules give for the text the DOS stream delivers, once a UTF-8
// text has become CP437: each line taken in pieces of at most 255
// characters, a NUL byte ending the piece it is in.
std::string model_body(const std::string& text, size_t* lines_out) {
  std::string body;
  size_t next = 0, lines = 0;
  while (lines < 200 && next < text.size()) {
    size_t line_end = text.find('\n', next);
    if (line_end == std::string::npos) line_end = text.size();
    bool full = false;
    do {
      std::string piece = text.substr(next, std::min<size_t>(255, line_end - next));
      next += piece.size();
      std::string line = piece.substr(0, piece.find('\0'));
      if (line.empty()) line = " ";
      if (body.size() + line.size() + 1 >= MESSAGE_BODY_SIZE) {
        full = true;
        break;
      }
      body += line + "\r";
      ++lines;
    } while (next < line_end && lines < 200);
    if (full) break;
    next = line_end + 1;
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

  // The first 200 lines, all the body can take, decide whether the file is UTF-8.
  std::string text = dos_text_of(data, size);
  size_t used = 0;
  for (int lf = 0; lf < 200 && used < text.size(); ++used) lf += text[used] == '\n';
  text.resize(used);
  text.resize(text_to_cp437(text.data(), text.size()));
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
