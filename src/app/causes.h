// The line on standard error that names a failure's cause: the host path, the
// system's reason, what to do. The screens keep the program's own words.
#pragma once

#include <cstddef>
#include <string>

#include "app/run_context.h"
#include "platform/host_file.h"
#include "reports/work_dirs.h"

// "<words>: C:\GLIMRA\GLIMRA.CFG is /srv/glimra/GLIMRA.CFG: <reason>", for a
// file of the program's own named as in the current directory. `error` is the
// errno of the call that failed (0: the file is looked at now).
// `advice` (if any) ends the line: where to read up on the file.
void say_file_cause(const char* words, const char* dos_name, int error, const char* advice = "");
// The same for an open that was refused: what stands there when it is not a
// regular file (a FIFO, a device, a directory), else the open's reason.
void say_open_cause(const char* words, const char* dos_name, const HOST_FILE& failed,
                    const char* advice = "");

// When GLIMRA.CFG is not in the start-up directory but in one just below or
// beside it: "; it is in /srv/bbs/GLIMRA: start Glimra there (...)", the
// advice for the line that says it is missing. Empty otherwise.
std::string settings_elsewhere_advice();

// Which cause kept the run from the BBS main directory: settings line 1
// empty or unusable, its drive not mapped, a component missing, not a
// directory or not to be entered, a drive Glimra does not change to, or no
// TTPROT.EXE there (`marker_error`: the errno of that check).
void say_bbs_dir_cause(const RunContext& run, const ENTERED& entered, int marker_error);
// The same line as text (for glimra --check), without "glimra: ".
void bbs_dir_cause(const RunContext& run, const ENTERED& entered, int marker_error, char* out,
                   size_t out_size);
