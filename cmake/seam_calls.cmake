# Fails when code outside the seam (src/platform/posix/, and the Windows
# build's src/platform/win32/) includes a header of
# the host's own or calls the host directly: a second host (Windows) can then
# be a second seam folder, and the code above it stays as it is.
# Run as: cmake -DSOURCE_DIR=<top of the tree> -P seam_calls.cmake
# One seam folder per host.
set(seams src/platform/posix/ src/platform/win32/)
list(JOIN seams ", " seam_names)

# Headers of POSIX and Linux; the C and C++ standard headers stay free.
set(host_headers
    "unistd\\.h" "fcntl\\.h" "sys/[a-z_/]+\\.h" "signal\\.h" "termios\\.h" "dirent\\.h"
    "pwd\\.h" "grp\\.h" "poll\\.h" "time\\.h" "sched\\.h" "spawn\\.h" "dlfcn\\.h"
    "pthread\\.h" "semaphore\\.h" "syslog\\.h" "utime\\.h" "libgen\\.h" "fnmatch\\.h"
    "glob\\.h" "linux/[a-z_/]+\\.h" "langinfo\\.h" "strings\\.h" "termio\\.h" "utmp\\.h"
    "netdb\\.h" "arpa/[a-z_/]+\\.h" "netinet/[a-z_/]+\\.h" "mntent\\.h"
    # The standard's own file system reaches the host beside the seam.
    "filesystem")

# The calls the seam makes for the rest: files, directories, locks, the
# console, signals, the clock, the identity of the process.
set(host_calls
    open openat creat close read write pread pwrite readv writev lseek fstat stat lstat
    fstatat fcntl ioctl fsync fdatasync ftruncate truncate rename renameat unlink unlinkat
    mkdir rmdir mkostemp mkstemp flock lockf fchown chown lchown fchmod chmod futimens
    utimensat getdents64 opendir readdir closedir chdir fchdir getcwd realpath access
    faccessat geteuid getuid getegid getgid getpwuid getpwuid_r getgrgid getgrgid_r isatty
    poll select nanosleep usleep sleep clock_gettime clock_nanosleep gettimeofday
    localtime_r gmtime_r sigaction sigprocmask sigfillset sigemptyset signal raise kill
    getpid dup dup2 pipe fork execv execve execvp waitpid _exit tcgetattr tcsetattr
    mmap munmap posix_fadvise fallocate posix_fallocate
    # the environment and the locale's character set
    getenv secure_getenv setenv unsetenv putenv nl_langinfo)
list(JOIN host_calls "|" call_names)
list(JOIN host_headers "|" header_names)

set(wrong "")
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cc ${SOURCE_DIR}/tools/*.h
     ${SOURCE_DIR}/tools/*.cc)
foreach(file ${files})
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  set(in_seam FALSE)
  foreach(seam ${seams})
    string(FIND "${name}" "${seam}" at)
    if(at EQUAL 0)
      set(in_seam TRUE)
    endif()
  endforeach()
  if(in_seam)
    continue()
  endif()
  # The seam's inner headers (the call table) are the seam's alone.
  file(STRINGS ${file} inner REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/(posix|win32)/")
  foreach(line IN LISTS inner)
    string(STRIP "${line}" line)
    list(APPEND wrong "${name}: ${line}")
  endforeach()
  file(READ ${file} text)
  # Semicolons would split the text into a list; nothing here needs them.
  string(REPLACE ";" " " text "${text}")
  # Comments and literals say what they like: only code counts.
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)*'" "''" text "${text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
  # A name after a type is a declaration of the program's own (a member
  # close() of a file class), not a call; after a keyword it is a call.
  string(REGEX REPLACE "([^A-Za-z0-9_])(return|else|case|throw|not|and|or)[ \t]+" "\\1\\2 = " text
                       "${text}")
  string(REGEX REPLACE "([A-Za-z0-9_>])[ \t]+(${call_names})[ \t]*\\(" "\\1 declared_\\2(" text
                       "${text}")
  # Unqualified, a name the file declares is its own function (a class's
  # member called inside it); ::name is the host's even there.
  string(REGEX MATCHALL "declared_(${call_names})\\(" declared "${text}")
  string(REGEX REPLACE "declared_([a-z_0-9]+)\\(" "\\1" own "${declared}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(${header_names})>")
      list(APPEND wrong "${name}:${number}: includes <${CMAKE_MATCH_1}>")
    endif()
    # A call is the name alone or as ::name, not a member (.name, ->name) nor
    # another scope's (std::name, FILE<T>::name) nor part of a longer name.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_.>:]|[^A-Za-z0-9_>]::)(${call_names})[ \t]*\\(" calls
           "${line}")
    foreach(call IN LISTS calls)
      string(REGEX MATCH "(::)?([a-z_0-9]+)[ \t]*\\($" _ "${call}")
      set(called ${CMAKE_MATCH_2})
      list(FIND own ${called} is_own)
      if(CMAKE_MATCH_1 STREQUAL "::" OR is_own EQUAL -1)
        list(APPEND wrong "${name}:${number}: calls ${called}()")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "Host headers or system calls outside the seam (${seam_names}):\n${text}")
endif()
message(STATUS "Only the seam (${seam_names}) includes the host's headers or calls the host")
