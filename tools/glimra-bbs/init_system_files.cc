#include <cstring>

#include "bbsdata/data_files.h"
#include "bbsdata/system_files.h"
#include "init_steps.h"
#include "platform/host_file.h"
#include "tool_errors.h"

bool write_program_marker(const char* main_dir) {
  char path[82];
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
void write_system_files() {
  sysdat2_file.create_default();
  sysdat1_file.create_default();
  node_file.create_default();
}
