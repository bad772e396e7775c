// glimra: the monthly anniversary run of a TriBBS BBS.
#include <cerrno>
#include <cstring>

#include "app/arguments.h"
#include "app/check.h"
#include "app/end_steps.h"
#include "app/if_due.h"
#include "app/start.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/host.h"

namespace {

// Each entry is one output line without its newline, which answer adds, so an empty string prints
// a blank line. The exit codes, options and variables listed here are what callers and schedulers
// go by: change them together with the code that acts on them.
const char* const help_lines[] = {
    "glimra v. " GLIMRA_VERSION ": the monthly anniversary run of a TriBBS BBS",
    "Usage: glimra                 start it from its own directory (with GLIMRA.CFG)",
    "       glimra -n | --check [--json] [--strict]   what this month's run would",
    "                      do, and every reason it would fail; changes nothing",
    "       glimra --if-due        for a scheduler (daily): nothing when this",
    "                      month is done, else the run, or the finishing of a",
    "                      run cut short (GLIMRA.JNL)",
    "       glimra -h | --help | --version",
    "",
    "Once a month it lists the users who first called in this month and are below",
    "the level set in GLIMRA.CFG, raises them to that level, posts each a message",
    "from the sysop, and refuses a second run in the same month. A run cut short",
    "(a kill, a power cut) is finished by the next start, each user once.",
    "",
    "Its own directory: GLIMRA.CFG (settings), GLIMRA.DAT (month of the last run),",
    "GLIMRA.TXT (message text); it writes the report MONTH.YY and the display",
    "report named in GLIMRA.CFG there. In the BBS: TTPROT.EXE, SYSDAT2.DAT,",
    "SYSDAT1.DAT and the MWORK files (users, name indexes, mail counts,",
    "conferences, message headers and texts).",
    "",
    "Text: GLIMRA_SYSOP, GLIMRA_BBS, GLIMRA.CFG and GLIMRA.TXT may be UTF-8 (it is",
    "stored in the BBS's code page 437) or CP437 already. The reports are CP437:",
    "read one on Linux with iconv -f CP437 -t UTF-8 MAY.96.",
    "",
    "Environment:",
    "  GLIMRA_DRIVE_A..GLIMRA_DRIVE_Z  host directory of each DOS drive (C: is /",
    "                                  when none is set)",
    "  GLIMRA_SYSOP        the sysop's name (default \"Joe Sysop\")",
    "  GLIMRA_BBS          the BBS's name (default \"Unnamed BBS\")",
    "  GLIMRA_PAUSE_SCALE  multiplies every pause and tone; 0: no waiting",
    "  NO_COLOR            set and not empty: the screen is drawn without colours",
    "  TERM                unset, dumb or unknown, or a window below 80x25: the",
    "                      screen as plain lines, each row once when final",
    "",
    "Exit codes (the screen and standard error say why):",
    "  0  the month's run went through",
    "  1  it did not: the month was already processed; GLIMRA.CFG, GLIMRA.TXT or",
    "     the BBS main directory is missing; a setting does not fit; a file cannot",
    "     be read or written; the conference does not exist; the display report",
    "     could not be moved; another glimra runs in this directory; the screen",
    "     or a line on standard error could not be written",
    "  2  an argument glimra does not know; nothing was touched",
    "  128+N  stopped by signal N (143 SIGTERM, 130 SIGINT, 129 SIGHUP): in the",
    "     pass, after the user in hand, with both reports finished",
    "With --check: 0 the run would go through, 1 it would not (every reason said);",
    "with --strict also 1 when it would go through with warnings.",
};

// The answer to --help or --version. A full disk or a closed standard output
// is a failure, never a silent exit 0; a reader that went away early
// (glimra --help | head -1) is not.
[[noreturn]] void answer(const char* const* lines, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The newline is printed only when the text went out, so the error reported is the first one
    // met. EPIPE leaves the loop and still ends in EXIT_DONE; a full disk (ENOSPC) ends in
    // EXIT_NOT_DONE.
    int error = print_to_output(lines[i]);
    if (error == 0) error = print_to_output("\n");
    if (error == EPIPE) break;
    if (error != 0) {
      error_line("cannot write to standard output: %s", std::strerror(error));
      program_exit(EXIT_NOT_DONE);
    }
  }
  program_exit(EXIT_DONE);
}

// main passes the count 1 for this array as a plain number, so a second line here would need that
// changed too.
const char* const version_lines[] = {"glimra v. " GLIMRA_VERSION};

}  // namespace

int main(int argc, char** argv) {
  // Both calls come before the arguments are read, so they are also in force for the help, version
  // and refused cases, which end inside the switch.
  fill_standard_descriptors();
  register_end_steps();
  // Arguments are answered as plain text, before the console exists.
  const ARGUMENTS arguments = read_arguments(argc, argv);
  switch (arguments.action) {
    // No break is needed, as answer never returns. The sizes divide to the number of lines, so
    // help lines can be added without changing a count.
    case ARGUMENTS_ACTION::help: answer(help_lines, sizeof help_lines / sizeof help_lines[0]);
    case ARGUMENTS_ACTION::version: answer(version_lines, 1);
    case ARGUMENTS_ACTION::refused: program_exit(EXIT_USAGE);
    // run_check has to end the program itself: there is no break, so a return would fall into the
    // run case and a check that must change nothing would start the month's run.
    case ARGUMENTS_ACTION::check: run_check(arguments.json, arguments.strict);
    case ARGUMENTS_ACTION::run:
      // nothing_due is asked only with --if-due. A plain start skips it and goes on to the run,
      // where a month already processed is a failure (exit 1) and not the quiet EXIT_DONE given
      // here.
      if (arguments.if_due && nothing_due()) program_exit(EXIT_DONE);
      break;
  }
  // Nothing follows this call, and running off the end of main counts as exit code 0, so a run
  // that fails has to end the program with its own code.
  start_monthly_run();
}
