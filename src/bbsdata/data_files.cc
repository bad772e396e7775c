#include "bbsdata/data_files.h"

#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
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
MNNNN_HDR header_file;
FAREA_DAT farea_file;

namespace {

// A file too long for the 32-bit offsets of its records would count as empty,
// and one with more records than the BBS can number would have its numbers
// wrap: both end the run here, before anything is changed.
template <typename T>
void check_fits(DATAFILE<T>& file, int32_t most_records, const char* what) {
  int64_t length = 0;
  if (!file.is_open || !host_length(file.stream.file, length)) return;
  const std::string host = host_path_for(file.path);
  if (file_length(file.stream) < 0) {
    note_cause("%s is %lld bytes long, more than the 2 GiB Glimra can address; restore the "
               "BBS's own file and run Glimra again",
               host.c_str(), static_cast<long long>(length));
    error_hook("Data File Too Large: %s", file.path);
    return;
  }
  const int32_t records = file.count();
  if (most_records > 0 && records > most_records) {
    note_cause("%s holds %ld %s; the BBS numbers at most %ld, so nothing was changed",
               host.c_str(), static_cast<long>(records), what, static_cast<long>(most_records));
    error_hook("Too Many Records (%ld %s): %s", static_cast<long>(records), what, file.path);
  }
}

// The data directory comes from SYSDAT2.DAT: when it or its SYSDAT1.DAT is
// not there, the fault is SYSDAT2.DAT's, which the failure of SYSDAT1.DAT
// alone would not say.
void note_data_path_advice() {
  const char* data_path = data_places.data_path;
  char sysdat2[DOS_PATH_SIZE];
  join_path(sysdat2, data_places.work_dir, "SYSDAT2.DAT");
  if (!file_exists(data_path)) {
    note_advice("%s names the data directory %s, which does not exist", sysdat2, data_path);
    return;
  }
  char path[DOS_PATH_SIZE];
  join_path(path, data_path, "SYSDAT1.DAT");
  if (path[0] != '\0' && !file_exists(path))
    note_advice("%s names the data directory %s, which holds no SYSDAT1.DAT", sysdat2, data_path);
}

}  // namespace

void open_data_files() {
  if (!detect_share(data_places.data_path)) return;

  // Each file is a step of its own for glimra --check (error_hook.h): a
  // failure of one leaves the next looked at, as the run's order has it.
  note_data_path_advice();
  sysdat1_file.open_default();
  check_fits(sysdat1_file.file, 0, "");
  sysdat1_file.file.check(1);
  sysdat1_file.file.read(1);
  sysdat1_file.file.close();
  forget_cause();

  begin_look_step();
  mconf_file.open_default();
  check_fits(mconf_file.file, MOST_CONFERENCES, "conferences");
  data_places.conference_count = int16_t(mconf_file.file.count());
  mconf_file.file.close();

  begin_look_step();
  farea_file.open_default();
  check_fits(farea_file.file, 0, "");
  data_places.area_count = int16_t(farea_file.file.count());
  farea_file.file.close();

  begin_look_step();
  users_file.open_default();
  begin_look_step();
  spm_file.open_default();
  begin_look_step();
  spf_file.open_default();

  begin_look_step();
  users_index.open_default(0);
  begin_look_step();
  alias_index.open_default(1);
  begin_look_step();
  check_fits(users_file.file, MOST_USERS, "users");
  begin_look_step();
  check_fits(spm_file.file, 0, "");
  begin_look_step();
  check_fits(spf_file.file, 0, "");
  begin_look_step();
  check_fits(users_index.file, 0, "");
  begin_look_step();
  check_fits(alias_index.file, 0, "");
}

void close_data_files() {
  // A closed object's close() does nothing, so the destructors that follow
  // never close a stream twice.
  farea_file.file.close();
  header_file.file.close();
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
