// The user files of a sample BBS, written through the project's data-file
// classes; data_places must name the BBS already.
#pragma once

#include "sample_people.h"

// USERS.DAT, both name indexes at full size, USERS.SPM and USERS.SPF.
// Returns the number of this month's anniversary users written.
int write_user_files(const SAMPLE_PLAN& plan, int conferences, int file_areas);
