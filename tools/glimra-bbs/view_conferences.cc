/*
 * Prints one table row per record of MWORK\MCONF.DAT, with the sizes of the header and text files
 * of that conference. A record's position is its conference number, and that number forms both
 * file names. Rows are collected first, so a failure in the loop returns before anything goes to
 * standard output.
 */
#include "view_conferences.h"

#include <cstdio>

#include "bbs_place.h"
#include "bbsdata/message_records.h"
#include "text_table.h"
#include "view_file.h"

int view_conferences(const char* host_dir) {
  BBS_PLACE place;
  if (!locate_bbs(host_dir, place)) return TOOL_FAILED;
  char path[TOOL_PATH_SIZE];
  if (!join_dos(path, place.data_path, "MWORK\\MCONF.DAT")) return TOOL_FAILED;
  VIEW_FILE<MCONFDATA> mconf;
  VIEW_OPEN opened = view_open(mconf, path);
  if (opened == VIEW_OPEN::missing) return tool_fail("%s does not exist", path);
  if (opened != VIEW_OPEN::ok) return TOOL_FAILED;

  TABLE table;
  table.columns = {{"Conf.", true}, {"Last message", true}, {"Flag 0", true},
                   {"Headers", true}, {"Text bytes", true}};
  MCONFDATA record;
  for (int32_t c = 1; c <= mconf.count; ++c) {
    if (!view_read(mconf, c, record)) return TOOL_FAILED;
    table_add_row(table);
    table_add_number(table, c);
    table_add_number(table, record.last_message_number.get());
    // Only bit 0 is shown: a flag byte of 6 gives 0, and 7 gives 1.
    table_add_number(table, record.flags[0] & 1);

    char name[32];
    std::snprintf(name, sizeof name, "MWORK\\M%04ld.HDR", long(c));
    if (!join_dos(path, place.data_path, name)) return TOOL_FAILED;
    // Declared inside the loop so that its destructor closes the file before the next conference
    // is opened.
    VIEW_FILE<MHDRDATA> headers;
    opened = view_open(headers, path);
    if (opened == VIEW_OPEN::failed) return TOOL_FAILED;
    // A missing header or text file is not an error here: the cell reads "none", which stays
    // distinct from the 0 of an empty file.
    if (opened == VIEW_OPEN::missing)
      table_add_plain(table, "none");
    else
      table_add_number(table, headers.count);

    std::snprintf(name, sizeof name, "MWORK\\M%04ld.TXT", long(c));
    if (!join_dos(path, place.data_path, name)) return TOOL_FAILED;
    STREAM text;
    OPEN_STATUS status = shared_open(text, path, "rb", SHARE_DENY_NONE);
    if (status == OPEN_STATUS::missing) {
      table_add_plain(table, "none");
    } else if (status != OPEN_STATUS::ok) {
      return tool_fail("cannot open %s for reading", path);
    } else {
      table_add_number(table, file_length(text));
      stream_close(text);
    }
  }
  std::printf("Conferences of %s: %ld\n\n", shown_text(place.main_dir).utf8.c_str(),
              long(mconf.count));
  table_print(table, stdout);
  return 0;
}
