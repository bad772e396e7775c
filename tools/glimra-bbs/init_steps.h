// The pieces of a sample BBS, each written through the project's data-file
// classes. All DOS paths; data_places must name the BBS already.
#pragma once

#include "sample_people.h"

// TTPROT.EXE, the program marker: an empty file. False (reported) on failure.
bool write_program_marker(const char* main_dir);
// SYSDAT2.DAT (data path = main directory), SYSDAT1.DAT naming the sysop and
// the BBS (CP437), NODE.DAT.
void write_system_files(const char* sysop_name, const char* bbs_name);
// USERS.DAT, both name indexes at full size, USERS.SPM and USERS.SPF.
// Returns the number of this month's anniversary users written.
int write_user_files(const SAMPLE_PLAN& plan, int conferences, int file_areas);
// MCONF.DAT and FAREA.DAT.
void write_conference_files(int conferences, int file_areas);
// GLIMRA.CFG and GLIMRA.TXT in the program directory. False (reported) on failure.
bool write_program_files(const char* program_dir, const char* main_dir, int16_t new_level);
