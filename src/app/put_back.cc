#include "app/put_back.h"

#include <cstring>

#include "bbsdata/data_files.h"
#include "bbsdata/error_hook.h"

bool raise_fields_hold(const USERSDATA& user, int16_t level, const char* level_date) {
  return user.level.get() == level &&
         std::memcmp(user.level_date.c, level_date, sizeof user.level_date.c) == 0;
}

PUT_BACK put_user_back(const RAISE& raise) {
  DATAFILE<USERSDATA>& file = users_file.file;
  // The posting's step ended at its failure; the undo is a step of its own.
  begin_held_step();
  const int errors = held_error_count();
  auto failed = [errors] { return held_error_count() != errors; };
  // A failed transfer may have left the file closed; a closed file reads nothing.
  if (!file.is_open) users_file.open_default();
  if (!file.is_open || failed()) return PUT_BACK::failed;
  PUT_BACK left = PUT_BACK::failed;
  const UPDATE updated = file.update(raise.user_number, [&](USERSDATA& user) {
    if (!raise_fields_hold(user, raise.level_after, raise.level_date_after)) {
      left = raise_fields_hold(user, raise.level_before, raise.level_date_before)
                 ? PUT_BACK::not_raised
                 : PUT_BACK::taken_over;
      return false;
    }
    user.level.set(raise.level_before);
    std::memcpy(user.level_date.c, raise.level_date_before, sizeof user.level_date.c);
    return true;
  });
  if (updated == UPDATE::declined) return left;
  if (updated != UPDATE::written || failed()) return PUT_BACK::failed;
  file.sync();
  return failed() ? PUT_BACK::failed : PUT_BACK::done;
}
