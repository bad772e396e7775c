/*
 * Holds the help texts as plain constants, one for the tool and one for each command. The include
 * matters to the linker: a const pointer at namespace scope is private to its source file unless
 * an extern declaration comes first, and help_texts.h supplies it. Each text is a run of adjacent
 * literals joined into one string, so every line needs its own \n.
 */
#include "help_texts.h"

// The command list repeats the usage lines of the texts below in short form, so a changed option
// has to be changed in both places.
const char* const tool_help =
    "Usage: glimra-bbs COMMAND ...\n"
    "       glimra-bbs -h | --help | --version\n"
    "\n"
    "Makes a sample TriBBS bulletin-board system for Glimra, and shows what is in\n"
    "a BBS's files without changing them.\n"
    "\n"
    "Commands:\n"
    "  init DIR [--users N] [--conferences N] [--seed S]\n"
    "                          make a sample BBS in DIR/TRIBBS and a ready Glimra\n"
    "                          directory in DIR/GLIMRA\n"
    "  users DIR               the users of the BBS main directory DIR\n"
    "  conferences DIR         its message conferences\n"
    "  messages DIR CONF       the messages of conference CONF, headers and texts\n"
    "  help [COMMAND]          this text, or a command's (also COMMAND --help)\n"
    "\n"
    "DIR is a host path, taken from any working directory. DOS paths inside the\n"
    "BBS are formed and read through the drive mapping GLIMRA_DRIVE_A ..\n"
    "GLIMRA_DRIVE_Z, as Glimra's (with none set, C: is /), so DIR must lie on a\n"
    "mapped drive.\n"
    "\n"
    "Exit codes, as Glimra's: 0 done; 1 not done (the BBS's files or the host\n"
    "refused; one line on standard error says why); 2 the command line was not\n"
    "understood (nothing touched).\n";

// The defaults 40, 3 and 1 repeat INIT_OPTIONS, and the limit 255 repeats INIT_MAX_CONFERENCES.
// They are typed in by hand here, so they must be changed together.
const char* const init_help =
    "Usage: glimra-bbs init DIR [--users N] [--conferences N] [--seed S]\n"
    "\n"
    "Makes a complete sample BBS in DIR, which must be new or empty (a directory\n"
    "with anything in it is refused, so a real BBS is never overwritten; a\n"
    "missing DIR is made, with any missing directories above it):\n"
    "  DIR/TRIBBS   TTPROT.EXE, SYSDAT1.DAT, SYSDAT2.DAT, NODE.DAT, DISPLAY/ and\n"
    "               MWORK/ with MCONF.DAT, USERS.DAT, USERS.IDX, ALIAS.IDX,\n"
    "               USERS.SPM, USERS.SPF and FAREA.DAT\n"
    "  DIR/GLIMRA   GLIMRA.CFG and GLIMRA.TXT, ready for a run, and GLIMRA.DOC,\n"
    "               the guide to them\n"
    "\n"
    "The users always include several anniversary users of the current month\n"
    "below the new level 20, and users that must not be chosen. User 1 is the\n"
    "sysop, named as GLIMRA_SYSOP says (default Joe Sysop).\n"
    "\n"
    "  --users N        1 to 32767 users (default 40)\n"
    "  --conferences N  1 to 255 conferences (default 3)\n"
    "  --seed S         any whole number from 0 (default 1); the same seed and\n"
    "                   date give the same BBS\n"
    "\n"
    "The BBS's stored paths (SYSDAT2.DAT's data path, GLIMRA.CFG's first line)\n"
    "are the DOS form of DIR/TRIBBS under the drive mapping in effect: with\n"
    "GLIMRA_DRIVE_C=DIR they are C:\\TRIBBS. Run Glimra from DIR/GLIMRA with the\n"
    "same mapping.\n";

// DIR is the main directory itself here, not the DIR given to init: after "init /srv/demo" it is
// /srv/demo/TRIBBS, since locate_bbs wants TTPROT.EXE directly inside.
const char* const users_help =
    "Usage: glimra-bbs users DIR\n"
    "\n"
    "Lists the users of the BBS whose main directory is DIR: number, name,\n"
    "level, level date, first call, messages posted and, where USERS.SPM holds\n"
    "them, the messages waiting in all conferences. Reads only.\n";

// In the sample, write_conference_files gives conference 1 the last number 41 with bit 0 set, and
// conference 2 the number 42 with it clear.
const char* const conferences_help =
    "Usage: glimra-bbs conferences DIR\n"
    "\n"
    "Lists the message conferences of the BBS whose main directory is DIR:\n"
    "number, last message number, flag bit 0, the header count of MWORK\\Mnnnn.HDR\n"
    "and the size of MWORK\\Mnnnn.TXT. Reads only.\n";

// Record and message number are listed apart because a conference's counter need not start at 1.
const char* const messages_help =
    "Usage: glimra-bbs messages DIR CONFERENCE\n"
    "\n"
    "Shows every message of one conference of the BBS whose main directory is\n"
    "DIR: record, message number, date, public or private, from, to, subject,\n"
    "and the text. Reads only.\n";
