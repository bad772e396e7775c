/*
 * Writes the settings, the message text and the guide into the program directory, one after the
 * other. write_program_files builds each DOS path and passes it to write_text with a fill
 * function; write_text opens the file, lets that function put the content in and closes it. The
 * first failure ends the sequence with false, and files finished before it stay on disk.
 */
#include "init_program_files.h"

#include "bbs_place.h"
#include "glimra_doc.h"
#include "platform/text_file.h"
#include "tool_errors.h"

namespace {

const char* const greeting =
    "Happy anniversary!\n"
    "\n"
    "It was this month that you first called our board, and we are glad you\n"
    "are still with us. As a small thank-you your access level has been\n"
    "raised: the new level takes effect on the first of next month.\n"
    "\n"
    "Thanks for every message, upload and late-night chat. Here's to another\n"
    "year on the board!\n"
    "\n"
    "Your sysop\n";

// fill gets context as an untyped pointer and casts it back itself, so each caller must pair a
// fill function with the type it expects.
bool write_text(const char* path, const char* what, void (*fill)(TEXT_FILE&, const void*),
                const void* context) {
  static TEXT_FILE file;  // its 4 KB buffer stays off the stack
  if (!text_open_write(file, path)) {
    tool_fail("cannot create %s (%s)", path, what);
    return false;
  }
  // fill returns nothing, so a failed write inside it can be reported only through the result of
  // text_close.
  fill(file, context);
  if (!text_close(file)) {
    tool_fail("cannot write %s (%s)", path, what);
    return false;
  }
  return true;
}

struct SETTINGS {
  const char* main_dir;
  int new_level;
};

void fill_settings(TEXT_FILE& file, const void* context) {
  const SETTINGS& s = *static_cast<const SETTINGS*>(context);
  text_printf(file, "%s\n", s.main_dir);  // the BBS main directory
  text_puts(file, "Y\n");                 // messages private
  text_puts(file, "1\n");                 // conference
  text_printf(file, "%d\n", s.new_level);
  text_puts(file, "ANNIV.BBS\n");         // display report
  text_puts(file, "Y\n");                 // moved into DISPLAY
  text_puts(file, "@X0E\n");              // row colours
  text_puts(file, "@X0B\n");
}

void fill_greeting(TEXT_FILE& file, const void*) { text_puts(file, greeting); }

// A DOS text file, as the DOS program's own guide was.
void fill_guide(TEXT_FILE& file, const void*) { text_puts(file, glimra_doc_text); }

}  // namespace

bool write_program_files(const char* program_dir, const char* main_dir, int16_t new_level) {
  char path[TOOL_PATH_SIZE];
  SETTINGS settings{main_dir, new_level};
  if (!join_dos(path, program_dir, "GLIMRA.CFG")) return false;
  if (!write_text(path, "the settings", fill_settings, &settings)) return false;
  if (!join_dos(path, program_dir, "GLIMRA.TXT")) return false;
  if (!write_text(path, "the message text", fill_greeting, nullptr)) return false;
  if (!join_dos(path, program_dir, "GLIMRA.DOC")) return false;
  return write_text(path, "the sysop's guide", fill_guide, nullptr);
}
