#include "platform/write_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos_paths.h"
#include "support/support.h"

namespace {

// C: is a temporary directory holding one name of each kind; each is asked
// for as the run would write it. Root passes every permission test, so only
// what stands at the name (and the kind of write) decides here.
TEST(WriteAccess, WhatStandsAtTheNameAndHowItIsWritten) {
  TEMP_DIR root;
  write_file(root / "FILE.DAT", "x");
  ASSERT_EQ(symlink("FILE.DAT", (root / "LINK.DAT").c_str()), 0);
  ASSERT_EQ(symlink("GONE.DAT", (root / "DANGLE.DAT").c_str()), 0);
  ASSERT_EQ(mkfifo((root / "FIFO.DAT").c_str(), 0644), 0);
  make_dirs(root / "DIR.DAT");
  setenv("GLIMRA_DRIVE_C", root.path.c_str(), 1);
  ASSERT_EQ(chdir(root.path.c_str()), 0);
  std::string message;
  ASSERT_TRUE(dos_init(message)) << message;

  struct CASE {
    const char* name;
    WRITE_KIND kind;
    bool exists, writable;
    const char* stands;  // null: a regular file, a directory or nothing
  } cases[] = {
      {"FILE.DAT", WRITE_KIND::update, true, true, nullptr},
      {"FILE.DAT", WRITE_KIND::create, true, true, nullptr},
      {"FILE.DAT", WRITE_KIND::replace, true, true, nullptr},
      {"NEW.DAT", WRITE_KIND::update, false, true, nullptr},
      {"NEW.DAT", WRITE_KIND::replace, false, true, nullptr},
      // Opened for update a link is followed; created anew it is refused.
      {"LINK.DAT", WRITE_KIND::update, true, true, nullptr},
      {"LINK.DAT", WRITE_KIND::create, true, false, "a link"},
      {"DANGLE.DAT", WRITE_KIND::update, true, false, "a link that leads nowhere"},
      {"DANGLE.DAT", WRITE_KIND::create, true, false, "a link that leads nowhere"},
      // A rename puts the new file in place of a link, a FIFO, anything but a directory.
      {"DANGLE.DAT", WRITE_KIND::replace, true, true, nullptr},
      {"FIFO.DAT", WRITE_KIND::update, true, false, "a FIFO"},
      {"FIFO.DAT", WRITE_KIND::create, true, false, "a FIFO"},
      {"FIFO.DAT", WRITE_KIND::replace, true, true, nullptr},
      {"DIR.DAT", WRITE_KIND::replace, true, false, nullptr},
      {"NODIR\\NEW.DAT", WRITE_KIND::update, false, false, nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(int(c.kind)));
    const WRITE_ACCESS a = host_write_access((std::string("C:\\") + c.name).c_str(), c.kind);
    EXPECT_EQ(a.exists, c.exists);
    EXPECT_EQ(a.writable, c.writable) << a.error;
    EXPECT_STREQ(a.stands == nullptr ? "" : a.stands, c.stands == nullptr ? "" : c.stands);
    if (!a.writable) {
      EXPECT_NE(a.error, 0);
    }
  }
  EXPECT_EQ(chdir("/"), 0);
}

}  // namespace
