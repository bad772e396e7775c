#include "init_conference_files.h"

#include "bbsdata/message_records.h"
#include "record_fields.h"

// Conference n's counter starts at 40 + n, as if the BBS had purged older
// messages; odd conferences carry flag bit 0, so both header values occur.
void write_conference_files(int conferences, int file_areas) {
  MCONF_DAT mconf;
  mconf.open_default();
  for (int c = 1; c <= conferences; ++c) {
    zero_record(mconf.file.record);
    mconf.file.record.last_message_number.set(40 + c);
    mconf.file.record.flags[0] = (c % 2 == 1) ? 0x01 : 0x00;
    mconf.file.write(c);
  }
  mconf.file.close();

  FAREA_DAT farea;
  farea.open_default();
  zero_record(farea.file.record);
  for (int a = 1; a <= file_areas; ++a) farea.file.write(a);
  farea.file.close();
}
