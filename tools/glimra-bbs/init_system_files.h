// The system files of a sample BBS, written through the project's data-file
// classes; data_places must name the BBS already.
#pragma once

// SYSDAT2.DAT (data path = main directory), SYSDAT1.DAT naming the sysop and
// the BBS (CP437), NODE.DAT.
void write_system_files(const char* sysop_name, const char* bbs_name);
