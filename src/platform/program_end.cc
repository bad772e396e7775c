/*
 * Keeps a fixed table of end steps and unwinds it once, then lets the console finish and settles
 * the exit code.
 */
#include "platform/program_end.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"

namespace {

constexpr int MAX_STEPS = 8;
constinit END_STEP steps[MAX_STEPS] = {};
constinit int step_count = 0;
constinit bool ending = false;

}  // namespace

void at_program_end(END_STEP step) {
  for (int i = 0; i < step_count; ++i)
    if (steps[i] == step) return;
  if (step_count < MAX_STEPS) steps[step_count++] = step;
}

bool program_ending() { return ending; }

void program_exit(int code) {
  if (!ending) {
    // Set before the steps run, so a step that calls program_exit itself skips this block and goes
    // straight to std::exit.
    ending = true;
    while (step_count > 0) steps[--step_count]();
    const bool shown = console_finish();
    if (code == EXIT_DONE && (!shown || error_line_lost())) code = EXIT_NOT_DONE;
  }
  std::exit(code);
}
