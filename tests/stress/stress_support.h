// Stress tests of a live BBS: child processes (nodes, glimra, glimra under a
// file size limit, as another user, or stopped after N system calls), and the
// BBS's files read at raw offsets, independently of the program's code. Each
// job has a header of its own; this one brings them all.
#pragma once

#include "platform/pause.h"
#include "stress/bbs_snapshot.h"
#include "stress/child_processes.h"
#include "stress/glimra_child.h"
#include "stress/node_reports.h"
#include "stress/run_checks.h"
#include "stress/run_facts.h"
#include "stress/sample_bbs.h"
#include "stress/screen_words.h"
#include "stress/traced_runs.h"
#include "support/support.h"

namespace stress {

}  // namespace stress
