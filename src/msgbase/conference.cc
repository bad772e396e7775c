#include "msgbase/conference.h"

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_causes.h"

namespace {

void note_conference_range(int16_t conference, int32_t count, const char* mconf_path) {
  if (count < 1)
    note_cause("conference %d was asked for; this BBS has no conferences (%s holds no record)",
               conference, mconf_path);
  else if (count == 1)
    note_cause("conference %d was asked for; this BBS has conference 1 only", conference);
  else
    note_cause("conference %d was asked for; this BBS has conferences 1 to %ld", conference,
               long(count));
}

}  // namespace

bool check_conference(int16_t conference) {
  if (conference < 1 || conference > data_places.conference_count) {
    char mconf_path[DOS_PATH_SIZE];
    join_path(mconf_path, data_places.data_path, "MWORK\\MCONF.DAT");
    note_conference_range(conference, data_places.conference_count, mconf_path);
    error_hook("Invalid conference number!\n");
    return false;
  }
  return true;
}

bool take_message_numbers(int16_t conference, int32_t count, int32_t& first) {
  DATAFILE<MCONFDATA>& file = mconf_file.file;
  mconf_file.open_default();
  // The file may have shrunk since the start-up count; a read past its end
  // could never complete.
  if (!file.holds(conference)) {
    note_conference_range(conference, file.count(), file.path);
    file.close();
    error_hook("Invalid conference number!\n");
    return false;
  }
  const int64_t offset = int64_t(conference - 1) * int64_t(sizeof(MCONFDATA));
  if (!pin_region(file.stream, offset, sizeof(MCONFDATA), WAIT_FOR::record)) {
    note_lock_cause(file.stream);
    file.close();
    error_hook("Record %ld of %s stayed locked by another program", long(conference), file.path);
    return false;
  }
  // No reopen inside the pin: it would drop the lock that keeps the number
  // and its header in order, so a failed transfer ends the posting instead.
  const bool read = file.read_once(conference);
  MCONFDATA& record = file.record;
  // Wraps modulo 2^32 as the BBS's own counter does.
  const uint32_t last = static_cast<uint32_t>(record.last_message_number.get());
  record.last_message_number.set(static_cast<int32_t>(last + static_cast<uint32_t>(count)));
  if (!read || !file.write_once(conference)) {
    const char* why = transfer_fault_text(file.stream);
    file.close();
    error_hook("Unable to %s record %ld of %s: %s", read ? "write" : "read", long(conference),
               file.path, why);
    return false;
  }
  // On the disk before a header carries the number: after a power cut the
  // counter never gives out again a number a header already has.
  file.sync();
  first = static_cast<int32_t>(last + 1u);
  return true;
}

void release_message_number() {
  unpin_region(mconf_file.file.stream);
  mconf_file.file.close();
}
