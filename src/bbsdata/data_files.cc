#include "bbsdata/data_files.h"

#include <cstdlib>

#include "bbsdata/data_places.h"
#include "bbsdata/io_shared.h"

// Defined here together, so they are built in this order and destroyed in
// the reverse.
SYSDAT1_DAT sysdat1_file;
SYSDAT2_DAT sysdat2_file;
NODE_DAT node_file;
USERS_DAT users_file;
USERS_IDX users_index;
USERS_IDX alias_index;
USERS_SPM spm_file;
USERS_SPF spf_file;
MCONF_DAT mconf_file;
NETWORK_DAT network_file;
MNNNN_HDR header_file;
FAREA_DAT farea_file;
DOORS_TMP doors_file;
WHOSON_DAT whoson_file;
EVENTS_DAT events_file;

void open_data_files() {
  detect_share();

  sysdat1_file.open_default();
  sysdat1_file.file.check(1);
  sysdat1_file.file.read(1);
  sysdat1_file.file.close();

  mconf_file.open_default();
  data_places.conference_count = int16_t(mconf_file.file.count());
  mconf_file.file.close();

  farea_file.open_default();
  data_places.area_count = int16_t(farea_file.file.count());
  farea_file.file.close();

  users_file.open_default();
  spm_file.open_default();
  spf_file.open_default();

  users_index.open_default(0);
  alias_index.open_default(1);

  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(close_streams_at_exit);
  }
}

void close_streams_at_exit() {
  // A closed object's close() does nothing, so the destructors that follow
  // never close a stream twice.
  events_file.file.close();
  whoson_file.file.close();
  doors_file.file.close();
  farea_file.file.close();
  header_file.file.close();
  network_file.file.close();
  mconf_file.file.close();
  spf_file.file.close();
  spm_file.file.close();
  alias_index.file.close();
  users_index.file.close();
  users_file.file.close();
  node_file.file.close();
  sysdat2_file.file.close();
  sysdat1_file.file.close();
}
