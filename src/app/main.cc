// glimra: the monthly anniversary run of a TriBBS BBS.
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
    "Exit codes: 0 a normal run, or GLIMRA.CFG, GLIMRA.TXT or the BBS directory",
    "missing; 1 the month already processed, GLIMRA.TXT unreadable, a BBS file",
    "error, an invalid conference, or a start-up directory on no drive.",
};

void print_lines(const char* const* lines, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    print_to_output(lines[i]);
    print_to_output("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments are answered as plain text, before the console exists.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    print_lines(help_lines, sizeof help_lines / sizeof help_lines[0]);
    program_exit(0);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    print_to_output("glimra v. 1.0\n");
    program_exit(0);
  }
  if (argc > 1) {
    print_to_error("glimra takes no arguments; see glimra --help\n");
    program_exit(1);
  }
  start_monthly_run();
}
