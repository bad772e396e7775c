// What a failure's standard-error line says about a DOS path: the host path
// it led to, the reason of the errno the failing call gave, and the component
// at fault.
#include "platform/path_cause.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../reports/dos_fixture.h"
#include "support/support.h"

namespace {

std::string explained(const char* dos_path, int error) {
  char out[600];
  explain_dos_path(dos_path, error, out, sizeof out);
  return out;
}

TEST(PathCause, NamesTheHostPathTheReasonAndTheComponentAtFault) {
  DOS_DRIVES drives;
  const std::string c = drives.c_root;
  make_dirs(c + "/TRIBBS/MWORK");
  write_file(c + "/TRIBBS/SYSDAT2.DAT", "x");
  struct CASE {
    const char* dos_path;
    int error;
    std::string want;
  } cases[] = {
      // An existing path looked at now: its host path alone.
      {"C:\\TRIBBS\\SYSDAT2.DAT", 0, c + "/TRIBBS/SYSDAT2.DAT"},
      // Case is matched as DOS does: the host spelling is shown.
      {"c:\\tribbs\\mwork", 0, c + "/TRIBBS/MWORK"},
      // The reason is the failing call's, not what a look now would find.
      {"C:\\TRIBBS\\SYSDAT2.DAT", EROFS,
       c + "/TRIBBS/SYSDAT2.DAT: " + std::strerror(EROFS)},
      {"C:\\TRIBBS\\SYSDAT2.DAT", EACCES,
       c + "/TRIBBS/SYSDAT2.DAT: " + std::strerror(EACCES)},
      // The first component that is not there, under the directory that lacks it.
      {"C:\\OLD\\SYSDAT1.DAT", ENOENT,
       c + "/OLD/SYSDAT1.DAT: " + std::strerror(ENOENT) + " (" + c + " has no OLD)"},
      {"C:\\TRIBBS\\MWORK\\MCONF.DAT", 0,
       c + "/TRIBBS/MWORK/MCONF.DAT: " + std::strerror(ENOENT) + " (" + c +
           "/TRIBBS/MWORK has no MCONF.DAT)"},
      // A file where a directory is needed.
      {"C:\\TRIBBS\\SYSDAT2.DAT\\X", ENOTDIR,
       c + "/TRIBBS/SYSDAT2.DAT/X: " + std::strerror(ENOTDIR) + " (" + c +
           "/TRIBBS/SYSDAT2.DAT is a file, not a directory)"},
      {"C:\\TRIBBS\\SYSDAT2.DAT", ENOTDIR,
       c + "/TRIBBS/SYSDAT2.DAT: " + std::strerror(ENOTDIR) + " (" + c +
           "/TRIBBS/SYSDAT2.DAT is a file, not a directory)"},
      // No host path at all: the variable that would give one.
      {"D:\\TRIBBS", ENOENT, "drive D: is not mapped to a host directory (set GLIMRA_DRIVE_D)"},
      {"q:\\X", 0, "drive Q: is not mapped to a host directory (set GLIMRA_DRIVE_Q)"},
  };
  for (const CASE& t : cases) {
    SCOPED_TRACE(t.dos_path);
    EXPECT_EQ(explained(t.dos_path, t.error), t.want);
  }
}

// Root enters every directory, so the look is made by nobody in a child.
TEST(PathCause, ADirectoryThatMayNotBeEnteredIsNamed) {
  DOS_DRIVES drives;
  make_dirs(drives.c_root + "/TRIBBS");
  ASSERT_EQ(chmod(drives.temp.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(drives.c_root.c_str(), 0755), 0);
  ASSERT_EQ(chmod((drives.c_root + "/TRIBBS").c_str(), 0), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    char out[600];
    explain_dos_path("C:\\TRIBBS\\SYSDAT2.DAT", EACCES, out, sizeof out);
    ssize_t n = write(fds[1], out, std::strlen(out));
    _exit(n < 0 ? 1 : 0);
  }
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  chmod((drives.c_root + "/TRIBBS").c_str(), 0755);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(text, drives.c_root + "/TRIBBS/SYSDAT2.DAT: " + std::strerror(EACCES) + " (" +
                      drives.c_root + "/TRIBBS may not be entered)");
}

}  // namespace
