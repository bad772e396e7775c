// The program-wide data-file objects, one per BBS file the run opens, and the
// data-file start-up and shutdown. The objects are built closed before the
// run starts and destroyed in reverse order at exit, each closing its file if
// open. NETWORK.DAT, DOORS.TMP, WHOSON.DAT and the event files have their
// file classes (message_records.h) for the BBS's other programs but no
// object here: nothing in either program opens them through one.
#pragma once

#include "bbsdata/message_records.h"
#include "bbsdata/system_files.h"
#include "bbsdata/user_files.h"

extern SYSDAT1_DAT sysdat1_file;  // holds the system record read at start-up
extern SYSDAT2_DAT sysdat2_file;
extern NODE_DAT node_file;
extern USERS_DAT users_file;      // open from start-up to exit
extern USERS_IDX users_index;     // open from start-up to exit
extern USERS_IDX alias_index;     // open from start-up to exit
extern USERS_SPM spm_file;        // open from start-up to exit
extern USERS_SPF spf_file;        // open from start-up to exit
extern MCONF_DAT mconf_file;
extern MNNNN_HDR header_file;
extern FAREA_DAT farea_file;

// Once data_places.data_path is known: checks for working region locks,
// reads the system record into sysdat1_file, counts the conferences and file
// areas into data_places, opens the five user files for the rest of the run
// (close_data_files, an end step of the program, closes them). A missing file
// is created empty; a missing or short SYSDAT1.DAT ends the run through
// error_hook.
void open_data_files();

// Closes every data-file object still open; closing one drops every lock
// this process holds on its file.
void close_data_files();
