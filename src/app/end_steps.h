// Every step of the program's end, registered in one place, because their
// order is part of what makes an early end safe.
#pragma once

// Registers the end steps with program_exit. Called first thing in main,
// before anything can end the program; a step whose state was never made
// (no report open, GLIMRA.DAT not rewritten, no data file open) does nothing.
void register_end_steps();
