/*
 * Locks the BBS main directory and turns the outcome into one of three ends: the run goes on, it
 * is refused, or it goes on after a line on standard error.
 */
#include "app/bbs_lock.h"

#include <cstring>
#include <string>

#include "app/screens.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/program_end.h"
#include "platform/run_lock.h"

void refuse_second_run_on_bbs() {
  std::string host_dir;
  RUN_HOLDER holder;
  int error = 0;
  switch (lock_bbs_directory(host_dir, holder, error)) {
    case RUN_LOCK::held:
      return;
    case RUN_LOCK::busy: {
      show_bbs_already_running();
      std::string who = "another glimra";
      if (!holder.glimra_dir.empty()) who += " started in " + holder.glimra_dir;
      if (holder.process > 0) who += " (process " + std::to_string(holder.process) + ")";
      // The holder's directory and process are in the line only when they are known; without them
      // it still says "another glimra".
      error_line("%s is running on the BBS in %s (it holds the lock on that directory); this "
                 "start changed nothing: let that run end, and run each BBS from one Glimra "
                 "directory",
                 who.c_str(), host_dir.c_str());
      program_exit(EXIT_NOT_DONE);
    }
    // A directory that cannot be locked costs the run its protection, not its start.
    case RUN_LOCK::unsupported:
      error_line("%s cannot be locked (%s): a second glimra started on this BBS during this "
                 "run would not be refused",
                 host_dir.c_str(), std::strerror(error));
      return;
  }
}
