// The conference and file-area files of a sample BBS, written through the
// project's data-file classes; data_places must name the BBS already.
#pragma once

// MCONF.DAT and FAREA.DAT.
void write_conference_files(int conferences, int file_areas);
