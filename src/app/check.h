// glimra --check (-n) and glimra --check --json: what this month's run would
// do and every reason it would not go through, changing nothing.
#pragma once

// Prints the report on standard output; exit code EXIT_DONE when the run
// would go through, EXIT_NOT_DONE (with every problem listed) when not, and
// with `strict` also when it would go through with warnings.
[[noreturn]] void run_check(bool json, bool strict);
