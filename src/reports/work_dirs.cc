#include "reports/work_dirs.h"

#include <cstring>

#include "platform/dos_paths.h"

namespace {

// The host's errno behind a step's status; 0 when no host call failed.
int error_of(DOS_STATUS status) {
  switch (status) {
    case DOS_STATUS::not_found:
    case DOS_STATUS::not_directory:
    case DOS_STATUS::host_error: return dos_last_errno();
    default: return 0;
  }
}

}  // namespace

DOS_STATUS capture_home_dir(char* home_dir, char* home_drive) {
  char current[DOS_PATH_SIZE];
  const DOS_STATUS status = dos_current_dir(current, sizeof current);
  if (status != DOS_STATUS::ok) current[0] = '\0';
  std::memcpy(home_dir, current, std::strlen(current) + 1);
  size_t drive_length = strnlen(current, 2);
  std::memcpy(home_drive, current, drive_length);
  home_drive[drive_length] = '\0';
  return status;
}

// A BBS directory that was not reached is caught by the caller's check for
// the BBS's program marker; the outcomes only explain it.
ENTERED enter_bbs_dir(const char* bbs_drive, const char* bbs_dir) {
  ENTERED entered;
  if (bbs_drive != nullptr && bbs_drive[0] != '\0') {
    entered.drive = dos_set_drive(bbs_drive[0]);
    entered.error = error_of(entered.drive);
  }
  if (bbs_dir != nullptr && bbs_dir[0] != '\0') {
    entered.directory = dos_change_dir(bbs_dir);
    if (entered.error == 0) entered.error = error_of(entered.directory);
  }
  return entered;
}

// The last step of a run that has already ended one way or the other: a home
// that cannot be re-entered changes nothing the run did, so it is not told.
void return_home(const char* home_drive, const char* home_dir) {
  if (home_drive != nullptr && home_drive[0] != '\0') (void)dos_set_drive(home_drive[0]);
  if (home_dir != nullptr && home_dir[0] != '\0') (void)dos_change_dir(home_dir);
}
