// The standard-error line of a failure: one line, the BBS's text shown as the
// locale allows, and a line that could not be written is remembered.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/error_line.h"
#include "support/support.h"

namespace {

struct CHILD_LINE {
  std::string err;
  int lost = -1;
};

// In a child, so the locale is asked afresh and the test's own stderr stays.
CHILD_LINE line_in_child(const char* lang, const char* target) {
  TEMP_DIR dir;
  const std::string path = target != nullptr ? std::string(target) : dir / "err";
  pid_t pid = fork();
  if (pid == 0) {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", lang, 1);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(3);
    dup2(fd, 2);
    error_line("Unable to open: C:\\F\x99RENING\\%s (%s, %s)", "USERS.DAT", "tab\there",
               "/srv/F\xC3\xB6rening/\xE6\x97\xA5 \xC2\x9B");
    _exit(error_line_lost() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  CHILD_LINE result;
  result.lost = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (target == nullptr) result.err = read_file(path);
  return result;
}

TEST(ErrorLine, OneLineInTheLocalesCharacters) {
  struct CASE {
    const char* lang;
    const char* expected;
  };
  const CASE cases[] = {
      // A host name in UTF-8 stays UTF-8; a C1 control in it is '?' too.
      {"C.UTF-8", "glimra: Unable to open: C:\\F\xc3\x96RENING\\USERS.DAT (tab?here, "
                  "/srv/F\xC3\xB6rening/\xE6\x97\xA5 ?)\n"},
      {"C", "glimra: Unable to open: C:\\FORENING\\USERS.DAT (tab?here, /srv/Forening/? ?)\n"},
  };
  for (const CASE& c : cases) {
    CHILD_LINE line = line_in_child(c.lang, nullptr);
    EXPECT_EQ(line.lost, 0) << c.lang;
    EXPECT_EQ(line.err, c.expected) << c.lang;
  }
}

TEST(ErrorLine, AFullStandardErrorIsRemembered) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  EXPECT_EQ(line_in_child("C", "/dev/full").lost, 1);
}

}  // namespace
