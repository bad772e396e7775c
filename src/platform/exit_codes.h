// How the programs end, told apart for cron, systemd and the sysop's scripts.
// The README, --help and glimra(1) carry the same table.
#pragma once

enum EXIT_CODE : int {
  EXIT_DONE = 0,      // the month's run went through
  EXIT_NOT_DONE = 1,  // the run did not go through; the screen and standard error say why
  EXIT_USAGE = 2,     // an argument was not understood; nothing was touched
  // 128 + N: stopped by signal N (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM),
  // never with a user half done
};
