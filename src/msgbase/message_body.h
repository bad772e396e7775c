// The anniversary message's text: its body, loaded once from GLIMRA.TXT, and
// its subject. Its posting is msgbase/anniversary_post.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host_file.h"
#include "platform/utf8_to_cp437.h"

constexpr size_t MESSAGE_BODY_SIZE = 40000;

enum class [[nodiscard]] BODY_STATUS {
  loaded,
  missing,     // the file does not exist: the caller shows its screen
  unreadable,  // exists but cannot be opened for reading as text
  no_memory,   // the 40,000-byte buffer could not be had
};

extern char* message_body;  // NUL-terminated; lines each end in one CR

// What load_message_body took and what its limits left out.
struct BODY_FACTS {
  int lines;              // lines of the body
  size_t characters;      // its length, the line-end CRs included
  int pieces;             // lines of the file over 255 characters, each taken in pieces
  bool lines_dropped;     // the file went on after the 200th line
  bool size_dropped;      // a line did not fit the 39,999 characters and ended the body
  bool converted;         // the file was UTF-8, converted to CP437
  CP437_LOSSES lost;      // its characters without a CP437 form, each now '?'
};
extern BODY_FACTS message_body_facts;

// At most 200 lines of at most 255 characters (longer lines in pieces), a
// blank line as " ", and no more than 39,999 characters, counted in CP437
// after a UTF-8 file is converted; at most 200 lines of the file are read.
// `failed`, when given, gets the host call that found the file missing or
// unreadable (also a read error partway): its errno and what stood there
// (errno 0 otherwise).
BODY_STATUS load_message_body(const char* file_name, HOST_FILE* failed = nullptr);

// subject (79 bytes) := "Happy Anniversary From:---> " + bbs_name, line end stripped.
void compose_subject(char* subject, const char* bbs_name);
