#include "init_system_files.h"

#include <cstring>

#include "bbs_place.h"
#include "bbsdata/data_files.h"
#include "bbsdata/system_files.h"
#include "platform/host_file.h"
#include "tool_errors.h"

bool write_program_marker(const char* main_dir) {
  char path[TOOL_PATH_SIZE];
  if (!join_path(path, main_dir, "TTPROT.EXE")) return false;
  HOST_FILE marker;
  if (host_open(marker, path, "wb") != OPEN_STATUS::ok) {
    tool_fail("cannot create %s: %s", path, std::strerror(marker.last_errno));
    return false;
  }
  if (host_close(marker) != 0) {
    tool_fail("cannot close %s: %s", path, std::strerror(marker.last_errno));
    return false;
  }
  return true;
}

// In the order the BBS needs them: SYSDAT2.DAT names the data directory,
// SYSDAT1.DAT lies there, and NODE.DAT takes its node number from it.
void write_system_files(const char* sysop_name, const char* bbs_name) {
  sysdat2_file.create_default();
  sysdat1_file.create_default();
  // The system record names the same sysop and BBS the run will.
  DATAFILE<SYSDAT1DATA>& system = sysdat1_file.file;
  sysdat1_file.open_default();
  system.check(1);
  if (system.is_open) {
    system.read(1);
    system.record.sysop_name.assign(sysop_name);
    system.record.bbs_name.assign(bbs_name);
    system.write(1);
    system.close();
  }
  node_file.create_default(sysdat1_file);
}
