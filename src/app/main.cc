// glimra: the monthly anniversary run of a TriBBS BBS.
#include <cerrno>
#include <cstring>

#include "app/start.h"
#include "platform/host.h"

namespace {

const char* const help_lines[] = {
    "glimra v. 1.0: the monthly anniversary run of a TriBBS BBS",
    "Usage: glimra                 start it from its own directory (with GLIMRA.CFG)",
    "       glimra --help | --version",
    "",
    "Once a month it lists the users who first called in this month and are below",
    "the level set in GLIMRA.CFG, raises them to that level, posts each a message",
    "from the sysop, and refuses a second run in the same month.",
    "",
    "Its own directory: GLIMRA.CFG (settings), GLIMRA.DAT (month of the last run),",
    "GLIMRA.TXT (message text); it writes the report MONTH.YY and the display",
    "report named in GLIMRA.CFG there. In the BBS: TTPROT.EXE, SYSDAT2.DAT,",
    "SYSDAT1.DAT and the MWORK files (users, name indexes, mail counts,",
    "conferences, message headers and texts).",
    "",
    "Environment:",
    "  GLIMRA_DRIVE_A..GLIMRA_DRIVE_Z  host directory of each DOS drive (C: is /",
    "                                  when none is set)",
    "  GLIMRA_SYSOP        the sysop's name (default \"Joe Sysop\")",
    "  GLIMRA_BBS          the BBS's name (default \"Unnamed BBS\")",
    "  GLIMRA_PAUSE_SCALE  multiplies every pause and tone; 0: no waiting",
    "",
    "Exit codes (the screen and standard error say why):",
    "  0  the month's run went through",
    "  1  it did not: the month was already processed; GLIMRA.CFG, GLIMRA.TXT or",
    "     the BBS main directory is missing; a setting does not fit; a file cannot",
    "     be read or written; the conference does not exist; the display report",
    "     could not be moved; the screen or a line on standard error could not be",
    "     written",
    "  2  an argument other than --help or --version; nothing was touched",
};

// EXIT_NOT_DONE when the text could not be written (a closed pipe aside).
int print_lines(const char* const* lines, size_t count) {
  int error = 0;
  for (size_t i = 0; i < count && error == 0; ++i) {
    error = print_to_output(lines[i]);
    if (error == 0) error = print_to_output("\n");
  }
  return error == 0 || error == EPIPE ? EXIT_DONE : EXIT_NOT_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments are answered as plain text, before the console exists.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    program_exit(print_lines(help_lines, sizeof help_lines / sizeof help_lines[0]));
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    static const char* const version[] = {"glimra v. 1.0"};
    program_exit(print_lines(version, 1));
  }
  if (argc > 1) {
    print_to_error("glimra takes no arguments; see glimra --help\n");
    program_exit(EXIT_USAGE);
  }
  start_monthly_run();
}
