// The program's start once its arguments are answered, shared by glimra and
// the fuzz child so both start the run the same way.
#pragma once

// The console, then the DOS drives (a start-up directory on no drive is said
// on the console and ends the program with 1), then the monthly run.
[[noreturn]] void start_monthly_run();
