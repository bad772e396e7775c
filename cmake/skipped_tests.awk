# Lists every GoogleTest case that was skipped in a ctest run, with the
# reason it gave, from ctest's Testing/Temporary/LastTest.log; then a count.
# Used by `make check`, whose output shows no test's own output otherwise.
/^[0-9]+\/[0-9]+ Test: / { program = $3; next }
/: Skipped$/ { in_reason = 1; reason = ""; next }
in_reason && /^\[  SKIPPED \] / {
  name = $4
  sub(/\r$/, "", reason)
  lines[++count] = sprintf("  %s %s: %s", program, name, reason)
  programs[program] = 1
  in_reason = 0
  next
}
in_reason {
  line = $0
  sub(/^[ \t]+/, "", line)
  if (line != "") reason = reason == "" ? line : reason " " line
}
END {
  if (count == 0) { print "Skipped: none."; exit }
  print "Skipped, and why:"
  for (i = 1; i <= count; i++) print lines[i]
  n = 0
  for (p in programs) n++
  printf "%d test%s skipped, in %d test program%s.\n", count, count == 1 ? "" : "s", n, n == 1 ? "" : "s"
}
