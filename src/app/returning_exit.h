// The common orderly end: the "Now Returning To:" screen (row 9 when the
// month had already been processed, else row 23), 3000 ms, and the exit code
// the caller gives (platform/exit_codes.h).
#pragma once

[[noreturn]] void returning_exit(int code);
