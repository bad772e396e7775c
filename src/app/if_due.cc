/*
 * Lets the marker decide only once the paths are set up, no journal is present and the month is 1
 * to 12.
 */
#include "app/if_due.h"

#include <string>

#include "app/journal_file.h"
#include "app/run_marker.h"
#include "platform/dos_paths.h"
#include "platform/host.h"

bool nothing_due() {
  std::string message;
  if (!dos_init(message)) return false;
  if (journal_present()) return false;
  const LOCAL_TIME now = local_time_now();
  if (now.month < 1 || now.month > 12) return false;
  return read_marker(static_cast<int16_t>(now.month), now).done;
}
