// The common orderly end: the "Now Returning To:" screen, 3000 ms, and exit
// code 1 when the month had already been processed, else 0.
#pragma once

[[noreturn]] void returning_exit();
