#include "reports/work_dirs.h"

#include <cstring>

#include "platform/dos_paths.h"

namespace {

constexpr size_t HOME_DIR_SIZE = 81;

}  // namespace

DOS_STATUS capture_home_dir(char* home_dir, char* home_drive) {
  char current[HOME_DIR_SIZE];
  const DOS_STATUS status = dos_current_dir(current, sizeof current);
  if (status != DOS_STATUS::ok) current[0] = '\0';
  std::memcpy(home_dir, current, std::strlen(current) + 1);
  size_t drive_length = strnlen(current, 2);
  std::memcpy(home_drive, current, drive_length);
  home_drive[drive_length] = '\0';
  return status;
}

// The outcomes are not looked at here: a BBS directory that was not reached
// is caught by the caller's check for the BBS's program marker.
void enter_bbs_dir(const char* bbs_drive, const char* bbs_dir) {
  if (bbs_drive != nullptr && bbs_drive[0] != '\0') dos_set_drive(bbs_drive[0]);
  if (bbs_dir != nullptr && bbs_dir[0] != '\0') dos_change_dir(bbs_dir);
}

void return_home(const char* home_drive, const char* home_dir) {
  if (home_drive != nullptr && home_drive[0] != '\0') dos_set_drive(home_drive[0]);
  if (home_dir != nullptr && home_dir[0] != '\0') dos_change_dir(home_dir);
}
