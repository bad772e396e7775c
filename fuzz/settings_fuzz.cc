// GLIMRA.CFG's bytes through the eight scans. Three readings must agree: the
// file through the DOS text stream (as the run reads it), the same bytes as
// the text stream delivers them scanned from memory, and a model of the eight
// formatted scans written here from the file's rules. Every text field must
// keep its NUL inside its width whatever the bytes.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/run_context.h"
#include "app/settings.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/utf8_to_cp437.h"

namespace {

struct FIELDS {
  char bbs_dir[81] = {};
  char bbs_drive[4] = {};
  bool private_flag = false;
  int conference = 1;
  int new_level = 0;
  char display_file[15] = {};
  int move_display = 0;
  char row_colour_a[6] = {};
  char row_colour_b[6] = {};
};

void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "settings: %s %s\n", what, detail.c_str());
  std::abort();
}

template <size_t N>
void copy_field(char (&to)[N], const char (&from)[N], const char* name) {
  if (strnlen(from, N) >= N) fail("field without a NUL inside its width:", name);
  std::memcpy(to, from, N);
}

FIELDS fields_of(const RunContext& run) {
  FIELDS f;
  copy_field(f.bbs_dir, run.bbs_dir, "bbs_dir");
  copy_field(f.bbs_drive, run.bbs_drive, "bbs_drive");
  copy_field(f.display_file, run.display_file, "display_file");
  copy_field(f.row_colour_a, run.row_colour_a, "row_colour_a");
  copy_field(f.row_colour_b, run.row_colour_b, "row_colour_b");
  f.private_flag = run.private_flag;
  f.conference = run.conference;
  f.new_level = run.new_level;
  f.move_display = run.move_display;
  return f;
}

// The formatted scans as the C library performs them on a stream with one
// character of push-back, with the program's own choices for what the
// library leaves open: a word longer than its field is cut (the rest of the
// word consumed), and a number beyond 16 bits is consumed and not stored.
struct MODEL {
  const std::string& text;
  size_t next = 0;
  bool space(int c) const { return c == ' ' || (c >= '\t' && c <= '\r'); }
  int get() { return next < text.size() ? (unsigned char)text[next++] : -1; }
  void unget(int c) {
    if (c >= 0) --next;
  }
  void skip() {
    int c;
    do c = get();
    while (space(c));
    unget(c);
  }
  void word(char* field, size_t size) {
    skip();
    int c = get();
    if (c < 0) return;
    std::string w;
    while (c >= 0 && !space(c)) {
      w.push_back(char(c));
      c = get();
    }
    unget(c);
    w.resize(std::min(w.size(), size - 1));
    std::memcpy(field, w.data(), w.size());
    field[w.size()] = '\0';
    skip();
  }
  void character(char& value) {
    int c = get();
    if (c < 0) return;
    value = char(c);
    skip();
  }
  void number(int& value) {
    skip();
    int c = get();
    if (c < 0) return;
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = get();
    }
    if (c < '0' || c > '9') {
      unget(c);
      return;
    }
    long long magnitude = 0;
    while (c >= '0' && c <= '9') {
      if (magnitude < 1000000) magnitude = magnitude * 10 + (c - '0');
      c = get();
    }
    unget(c);
    long long n = negative ? -magnitude : magnitude;
    if (n >= -32768 && n <= 32767) value = int(n);
    skip();
  }
};

FIELDS model_of(const std::string& text) {
  FIELDS f;
  MODEL m{text};
  char private_answer = 0, move_answer = 0;
  m.word(f.bbs_dir, sizeof f.bbs_dir);
  m.character(private_answer);
  m.number(f.conference);
  m.number(f.new_level);
  m.word(f.display_file, sizeof f.display_file);
  m.character(move_answer);
  m.word(f.row_colour_a, sizeof f.row_colour_a);
  m.word(f.row_colour_b, sizeof f.row_colour_b);
  f.private_flag = private_answer == 'Y' || private_answer == 'y';
  f.move_display = (move_answer == 'Y' || move_answer == 'y') ? 1 : 0;
  if (std::strchr("CDEF", f.bbs_dir[0]) != nullptr && f.bbs_dir[0] != '\0') {
    f.bbs_drive[0] = f.bbs_dir[0];
    f.bbs_drive[1] = ':';
  }
  return f;
}

std::string describe(const FIELDS& f) {
  char text[256];
  std::snprintf(text, sizeof text, "[%s][%s] p%d c%d l%d [%s] m%d [%s][%s]", f.bbs_dir,
                f.bbs_drive, f.private_flag, f.conference, f.new_level, f.display_file,
                f.move_display, f.row_colour_a, f.row_colour_b);
  return text;
}

void expect_same(const FIELDS& a, const FIELDS& b, const char* what) {
  if (describe(a) != describe(b)) fail(what, describe(a) + " vs " + describe(b));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string message;
  if (!fuzz_start_dos("glimra-fuzz-settings", message)) fail("dos_init:", message);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_IN_DIR in_dir;
  fuzz_write_file(fuzz_dir + "/GLIMRA.CFG", std::string(reinterpret_cast<const char*>(data), size));
  // The scans read the text as CP437, a UTF-8 file converted first.
  std::string text = dos_text_of(data, size);
  text.resize(text_to_cp437(text.data(), text.size()));

  // The file as the run reads it.
  static RunContext from_file;
  from_file = RunContext{};
  SETTINGS_NOTICES file_notices{};
  if (!read_settings(from_file, file_notices)) fail("GLIMRA.CFG not read");
  const FIELDS a = fields_of(from_file);

  static RunContext from_text;
  from_text = RunContext{};
  SCANNER in = scanner_over_text(text.data(), text.size());
  SETTINGS_NOTICES notices{};
  scan_settings(in, from_text, notices);
  const FIELDS b = fields_of(from_text);
  if (notices.count < 0) fail("negative notice count");
  if (notices.count != file_notices.count) fail("file and text readings give other notices");
  for (int i = 0; i < notices.count && i < SETTINGS_NOTICES_KEPT; ++i)
    if (strnlen(notices.line[i], sizeof notices.line[i]) >= sizeof notices.line[i])
      fail("notice without a NUL");

  expect_same(a, b, "file and text readings differ:");
  expect_same(a, model_of(text), "scans differ from the formatted-scan rules:");
  return 0;
}
