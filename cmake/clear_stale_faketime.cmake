# cmake -P clear_stale_faketime.cmake: removes the semaphore and shared
# memory a killed faketime wrapper left in /dev/shm, named by its pid, when no
# process has that pid now; a later wrapper that drew the pid would refuse to
# start ("sem_open: File exists"). Another user's may not be removed: those
# stay, and the tests' own runs of faketime start again on meeting one.
file(GLOB stale /dev/shm/sem.faketime_sem_* /dev/shm/faketime_shm_*)
foreach(file ${stale})
  string(REGEX MATCH "_([0-9]+)$" named "${file}")
  if(named AND NOT EXISTS "/proc/${CMAKE_MATCH_1}")
    execute_process(COMMAND rm -f -- "${file}" OUTPUT_QUIET ERROR_QUIET)
  endif()
endforeach()
