#include "init_user_files.h"

#include <cstdlib>

#include "bbsdata/user_files.h"
#include "record_fields.h"

namespace {

// The month as the run reads it: the number the first two characters make.
int first_call_month(const char* date) {
  char two[3] = {date[0], date[0] ? date[1] : '\0', '\0'};
  return std::atoi(two);
}

void fill_user(USERSDATA& record, const SAMPLE_USER& user) {
  zero_record(record);
  record.name.assign(user.name);
  record.town.assign(user.town);
  record.region.assign(user.region);
  record.first_call_date.assign(user.first_call_date);
  record.level_date.assign(user.level_date);
  record.level.set(user.level);
  record.messages_posted.set(user.messages_posted);
  record.flags[0] = uint8_t(user.flags & 0xFF);
  record.flags[1] = uint8_t(user.flags >> 8);
}

// An index holds all its slots from the start: the last one written as
// empty gives the file its full length, every slot before it reading empty.
void size_index(USERS_IDX& index) {
  zero_record(index.file.record);
  index.file.write(INDEX_SLOTS);
}

}  // namespace

int write_user_files(const SAMPLE_PLAN& plan, int conferences, int file_areas) {
  int anniversaries = 0;
  SAMPLE_USER user;
  {
    USERS_DAT users;
    users.open_default();
    for (int n = 1; n <= plan.users; ++n) {
      sample_user(plan, n, user);
      fill_user(users.file.record, user);
      users.file.write(n);
      if (user.level < SAMPLE_NEW_LEVEL && first_call_month(user.first_call_date) == plan.month)
        ++anniversaries;
    }
    users.file.close();
  }
  {
    USERS_IDX names, aliases;
    names.open_default(0);
    aliases.open_default(1);
    size_index(names);
    size_index(aliases);
    for (int n = 1; n <= plan.users; ++n) {
      sample_user(plan, n, user);
      names.insert_name(user.name, uint16_t(n));
      if (user.alias[0] != '\0') aliases.insert_name(user.alias, uint16_t(n));
    }
    names.file.close();
    aliases.file.close();
  }
  {
    // One zero record per user and conference; the last written sizes it.
    USERS_SPM spm;
    spm.open_default();
    zero_record(spm.file.record);
    spm.file.write(int32_t(plan.users) * conferences);
    spm.file.close();
  }
  {
    USERS_SPF spf;
    spf.open_default();
    zero_record(spf.file.record);
    spf.file.write(int32_t(plan.users) * file_areas);
    spf.file.close();
  }
  return anniversaries;
}
