// A small BBS built with the data-file classes, for whole runs of glimra.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "e2e/e2e_support.h"
#include "platform/dos_paths.h"

// Copies the object's raw memory, so T must be a plain record whose layout in memory is its layout
// in the file.
template <typename T>
std::string bytes_of(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Records count from 1, so n must be at least 1: with 256-byte records, n = 2 starts at byte 256
// and needs a file of 512 bytes. A record past the end, or cut short by it, comes back all zero
// rather than failing.
template <typename T>
T record_at(const std::string& file, int32_t n) {
  T record;
  std::memset(&record, 0, sizeof record);
  size_t offset = static_cast<size_t>(n - 1) * sizeof record;
  if (offset + sizeof record <= file.size()) std::memcpy(&record, file.data() + offset, sizeof record);
  return record;
}

struct USER_ROW {
  const char* name;
  const char* town;
  const char* region;
  const char* first_call_date;
  int16_t level;
  // When false, the user still gets his records in USERS.DAT and USERS.SPM, but USERS.IDX does not
  // know the name.
  bool indexed;
};

// May 1996, new level 20.
inline const USER_ROW people[] = {
    {"Sysop Person", "Dallas", "TX", "05/01/90", 100, true},       // above the level
    {"Alice Anniv", "Springfield", "IL", "05/14/91", 10, true},    // selected
    {"Bob Wrongmonth", "Austin", "TX", "06/14/91", 10, true},      // another month
    {"Carol Equal", "Reno", "NV", "05/02/92", 20, true},           // at the level
    {"Dave Negative", "", "", "5/03/93", -5, true},                // selected: "5/"
    {"Eve Letters", "Boise", "ID", "xx/01/90", 0, true},           // no month at all
    {"Frank Thisyear", "Longtownname Beyondia", "Region Far", "05/10/96", 0, false},  // selected
};
// The invalid-conference case in exit_codes_test.cc sets conference 4, so raising this changes
// what that case tests.
inline constexpr int CONFERENCES = 3;

// A BBS under C:\TRIBBS (data path C:\TRIBBS\) and Glimra's directory C:\GLIMRA.
struct SMALL_BBS {
  GLIMRA_TREE tree;
  // Built from tree, so it has to stay declared after it.
  std::string mwork = tree.tribbs + "/MWORK";

  explicit SMALL_BBS(bool with_users = true)
      : SMALL_BBS(with_users ? std::span<const USER_ROW>(people) : std::span<const USER_ROW>()) {}

  explicit SMALL_BBS(std::span<const USER_ROW> rows) {
    // The data-file classes run in the test process here, so it needs the drive C: setting that
    // run_glimra gives the program.
    setenv("GLIMRA_DRIVE_C", tree.root.path.c_str(), 1);
    EXPECT_EQ(chdir(tree.root.path.c_str()), 0);
    std::string message;
    EXPECT_TRUE(dos_init(message)) << message;
    std::snprintf(data_places.work_dir, sizeof data_places.work_dir, "C:\\TRIBBS");
    std::snprintf(data_places.data_path, sizeof data_places.data_path, "C:\\TRIBBS\\");
    sysdat2_file.create_default();
    sysdat1_file.create_default();

    std::string conferences;
    for (int c = 1; c <= CONFERENCES; ++c) {
      MCONFDATA conference;
      std::memset(&conference, 0, sizeof conference);
      std::snprintf(reinterpret_cast<char*>(conference.unused_0), 20, "Conference %d", c);
      conference.last_message_number.set(40 + c);
      conference.flags[0] = c == 1 ? 0x01 : 0x00;
      conferences += bytes_of(conference);
    }
    write_file(mwork + "/MCONF.DAT", conferences);

    const std::string empty_index(65 * INDEX_SLOTS, '\0');
    write_file(mwork + "/USERS.IDX", empty_index);
    write_file(mwork + "/ALIAS.IDX", empty_index);
    // With no rows the BBS keeps its blank indexes but gets no USERS.DAT or USERS.SPM.
    if (rows.empty()) return;

    std::string users, waiting;
    users_index.open_default(0);
    int16_t number = 0;
    for (const USER_ROW& person : rows) {
      ++number;
      USERSDATA user;
      std::memset(&user, 0x5A, sizeof user);  // bytes the BBS owns
      user.name.assign(person.name);
      user.town.assign(person.town);
      user.region.assign(person.region);
      user.first_call_date.assign(person.first_call_date);
      user.level_date.put("01/01/95");  // the BBS's bytes after its NUL stay
      user.level.set(person.level);
      // A run that posts one message as the sysop leaves 8, which code_page_test.cc expects.
      user.messages_posted.set(7);
      users += bytes_of(user);
      // The number is the record's place in USERS.DAT, counted from 1; rows left out of the index
      // still use one up.
      if (person.indexed) users_index.insert_name(person.name, static_cast<uint16_t>(number));
      // USERS.SPM holds each user's conferences together: user 2's mail in conference 3 is record
      // (2 - 1) * 3 + 3 = 6.
      for (int c = 1; c <= CONFERENCES; ++c) {
        USERSSUPMESSAGES mail;
        std::memset(&mail, 0x33, sizeof mail);
        mail.messages_waiting.set(static_cast<int16_t>(number));
        waiting += bytes_of(mail);
      }
    }
    users_index.file.close();
    write_file(mwork + "/USERS.DAT", users);
    write_file(mwork + "/USERS.SPM", waiting);
    EXPECT_EQ(chdir("/"), 0);
  }

  RUN_RESULT run() const {
    // The name differs from the first row's only in case and outer blanks.
    return run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", {},
                      {{"GLIMRA_SYSOP", "  sysop PERSON "}, {"GLIMRA_BBS", "Test BBS"}});
  }
};

// Puts data_path into SYSDAT2.DAT's one record.
inline void set_data_path(const SMALL_BBS& bbs, const std::string& data_path) {
  const std::string path = bbs.tree.tribbs + "/SYSDAT2.DAT";
  std::string record = read_file(path);
  ASSERT_EQ(record.size(), 256u);
  // The path fills the first 81 bytes, padded with NULs so nothing of the old one remains: "C:\"
  // takes 3 bytes and 78 NULs. It must not be longer than the field, and the record stays 256
  // bytes.
  record.replace(0, 81, data_path + std::string(81 - data_path.size(), '\0'));
  write_file(path, record);
}
