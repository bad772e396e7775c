// How the programs end, told apart for cron, systemd and the sysop's scripts.
// README, GLIMRA.DOC and glimra(1) carry the whole table below; --help a
// summary of it.
#pragma once

enum EXIT_CODE : int {
  EXIT_DONE = 0,      // the month's run went through
  EXIT_NOT_DONE = 1,  // the run did not go through; the screen and standard error say why
  EXIT_USAGE = 2,     // an argument was not understood; nothing was touched
  // 128 + N: stopped by signal N (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM),
  // never with a user half done
};

// Why a run ends with each code, in the words the exit-code lists of
// README.md, docs/GLIMRA.DOC and docs/glimra.1 give, in this order
// (tests/tools/exit_codes_docs_test.cc holds each list to this table: a
// reason added here must be added there, and none there that is not here).
struct EXIT_REASON {
  int code;           // 128: 128 + N, a signal
  const char* words;  // ASCII
};

inline constexpr EXIT_REASON EXIT_REASONS[] = {
    {EXIT_DONE, "the month's run went through"},
    {EXIT_NOT_DONE, "the month was already processed"},
    {EXIT_NOT_DONE, "the system clock gives no date"},
    {EXIT_NOT_DONE, "Glimra's directory lies on no drive or has too long a DOS path"},
    {EXIT_NOT_DONE, "another Glimra runs in the same directory or on the same BBS"},
    {EXIT_NOT_DONE, "GLIMRA.DAT cannot be written"},
    {EXIT_NOT_DONE, "GLIMRA.CFG, GLIMRA.TXT or the BBS main directory is missing"},
    {EXIT_NOT_DONE, "a number on line 3 or 4 of GLIMRA.CFG does not fit, or a line of it seems to be missing"},
    {EXIT_NOT_DONE, "the display report's name is refused"},
    {EXIT_NOT_DONE, "a report cannot be created"},
    {EXIT_NOT_DONE, "GLIMRA.TXT cannot be read"},
    {EXIT_NOT_DONE, "a BBS file cannot be opened, read or written, or looks damaged"},
    {EXIT_NOT_DONE, "the conference does not exist"},
    {EXIT_NOT_DONE,
     "a message file, DISPLAY or a report the run will need cannot be used (found before any "
     "user is changed)"},
    {EXIT_NOT_DONE, "a user's message could not be posted"},
    {EXIT_NOT_DONE, "a report was not written whole"},
    {EXIT_NOT_DONE, "the display report could not be moved into DISPLAY"},
    {EXIT_NOT_DONE, "the screen or a line on standard error could not be written"},
    {EXIT_USAGE, "an argument Glimra does not know, or a word beside the options"},
    {128, "stopped by signal N"},
};
