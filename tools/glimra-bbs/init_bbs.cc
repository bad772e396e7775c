#include "init_bbs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bbs_place.h"
#include "bbsdata/data_places.h"
#include "init_conference_files.h"
#include "init_program_files.h"
#include "init_system_files.h"
#include "init_user_files.h"
#include "platform/dos_paths.h"
#include "platform/host.h"
#include "platform/host_dirs.h"
#include "platform/tidy.h"
#include "platform/utf8_to_cp437.h"
#include "sample_people.h"
#include "shown_text.h"
#include "tool_errors.h"

namespace {

// The file areas of the sample: FAREA.DAT records, and USERS.SPF per user.
constexpr int file_areas = 3;

// The longest names the run joins to the BBS main directory; all must fit
// the BBS's 80-character paths (and work_dir its 79).
constexpr size_t longest_bbs_tail = sizeof "\\MWORK\\M0000.HDR" - 1;
// sizeof counts the closing NUL, hence the - 1: 11 characters here and 16 for the tail above.
// GLIMRA.TXT is as long as GLIMRA.CFG, so one tail covers both.
constexpr size_t longest_program_tail = sizeof "\\GLIMRA.CFG" - 1;

const char* const month_names[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

bool make_dir(const char* dos_path, const char* host_dir) {
  // make_dirs also passes directories that exist already, so dos_make_dir has to answer ok for
  // those.
  DOS_STATUS status = dos_make_dir(dos_path);
  if (status == DOS_STATUS::ok) return true;
  tool_fail("cannot make the directory %s in %s: %s", dos_path, host_dir,
            status == DOS_STATUS::host_error ? std::strerror(dos_last_errno())
                                             : dos_status_text(status));
  return false;
}

// The directory and every missing one above it, as mkdir -p makes them.
bool make_dirs(const char* dos_path, const char* host_dir) {
  char prefix[TOOL_PATH_SIZE];
  const size_t length = std::strlen(dos_path);
  // Starts behind "C:\", so the drive's root is not cut to "C:". For C:\A\B the loop makes C:\A at
  // end 4 and C:\A\B at end 6, where end equals the length and the last name is taken without a
  // backslash after it.
  for (size_t end = sizeof "C:\\" - 1; end <= length; ++end) {
    if (end < length && dos_path[end] != '\\') continue;
    std::memcpy(prefix, dos_path, end);
    prefix[end] = '\0';
    if (!make_dir(prefix, host_dir)) return false;
  }
  return true;
}

// The operator's name as the run sends it: GLIMRA_SYSOP's first line in
// CP437, tidied as the run tidies it, cut to the 60 characters of a name
// index slot.
void sysop_name(char* out, size_t out_size) {
  char name[81];
  // The run finds the sysop by name in USERS.DAT, so user 1 must get the same name the run will
  // form. A step changed here but not there would break that match.
  if (line_to_cp437(env_text("GLIMRA_SYSOP"), name, sizeof name) == 0)
    std::snprintf(name, sizeof name, "Joe Sysop");
  strip_newline(name);
  trim_blanks(name);
  capitalise_words(name);
  // A name of blanks alone passes the first check and is empty only after trimming, so the default
  // is needed a second time.
  if (name[0] == '\0') std::snprintf(name, sizeof name, "Joe Sysop");
  // strnlen stops at 60, which with the closing NUL fills the caller's 61 bytes. The second limit
  // protects a smaller buffer.
  size_t n = strnlen(name, 60);
  if (n >= out_size) n = out_size - 1;
  std::memcpy(out, name, n);
  out[n] = '\0';
}

// GLIMRA_BBS's first line in CP437, as the run names the BBS.
void bbs_name(char* out, size_t out_size) {
  // Unlike the sysop's name, this one is not trimmed or capitalised. The caller's 41 bytes leave
  // room for 40 characters.
  if (line_to_cp437(env_text("GLIMRA_BBS"), out, out_size) == 0)
    std::snprintf(out, out_size, "Unnamed BBS");
}

}  // namespace

int init_bbs(const INIT_OPTIONS& options) {
  char root[TOOL_PATH_SIZE], main_dir[TOOL_PATH_SIZE], program_dir[TOOL_PATH_SIZE];
  char dir[TOOL_PATH_SIZE];
  if (!dos_form_of_new(options.host_dir, root, sizeof root)) return TOOL_FAILED;
  if (std::strchr(root, ' ') != nullptr)
    return tool_fail("the DOS path %s holds a blank, and the settings file takes the BBS "
                     "directory as one word: choose another directory",
                     root);
  if (!join_dos(main_dir, root, "TRIBBS") || !join_dos(program_dir, root, "GLIMRA"))
    return TOOL_FAILED;
  if (std::strlen(main_dir) + longest_bbs_tail > 79 ||
      std::strlen(program_dir) + longest_program_tail > 80)
    return tool_fail("the DOS path %s is too long for the BBS's 80-character paths: choose a "
                     "shorter directory",
                     root);

  // Never over a real BBS: only a missing or empty directory is taken.
  if (dos_exists(root)) {
    bool empty = false;
    DOS_STATUS status = dos_dir_empty(root, empty);
    if (status == DOS_STATUS::not_directory)
      return tool_fail("%s exists and is not a directory: nothing written", options.host_dir);
    if (status != DOS_STATUS::ok)
      return tool_fail("cannot look into %s: %s", options.host_dir, dos_status_text(status));
    if (!empty)
      return tool_fail("%s exists and is not empty: nothing written (init makes a new "
                       "sample BBS only in a new or empty directory)",
                       options.host_dir);
  } else if (!make_dirs(root, options.host_dir)) {
    return TOOL_FAILED;
  }

  char note[200];
  std::snprintf(note, sizeof note, "the sample BBS in %.120s is not complete: remove it",
                options.host_dir);
  set_failure_note(note);

  if (!make_dir(main_dir, options.host_dir)) return TOOL_FAILED;
  if (!join_dos(dir, main_dir, "MWORK") || !make_dir(dir, options.host_dir)) return TOOL_FAILED;
  if (!join_dos(dir, main_dir, "DISPLAY") || !make_dir(dir, options.host_dir))
    return TOOL_FAILED;
  if (!make_dir(program_dir, options.host_dir)) return TOOL_FAILED;

  // Both fit: main_dir was measured against longer paths above.
  std::memcpy(data_places.work_dir, main_dir, std::strlen(main_dir) + 1);
  std::memcpy(data_places.data_path, main_dir, std::strlen(main_dir));
  std::memcpy(data_places.data_path + std::strlen(main_dir), "\\", 2);

  if (!write_program_marker(main_dir)) return TOOL_FAILED;
  char sysop[61], bbs[41];
  sysop_name(sysop, sizeof sysop);
  bbs_name(bbs, sizeof bbs);
  write_system_files(sysop, bbs);

  const LOCAL_TIME today = local_time_now();
  SAMPLE_PLAN plan;
  plan_sample(plan, options.users, options.seed, today.year, today.month, today.day, sysop);
  write_conference_files(options.conferences, file_areas);
  const int anniversaries = write_user_files(plan, options.conferences, file_areas);
  if (!write_program_files(program_dir, main_dir, SAMPLE_NEW_LEVEL)) return TOOL_FAILED;
  set_failure_note(nullptr);

  // Where it went, whole: "C:/SAMPLE" or "sample" alone leaves it to be guessed.
  std::string made;
  if (!host_absolute_path(options.host_dir, made)) made = options.host_dir;
  std::printf("Made a sample BBS in %s\n", made.c_str());
  std::printf("  BBS main directory  %s  (%d users, %d conferences)\n",
              shown_text(main_dir).utf8.c_str(), options.users, options.conferences);
  std::printf("  program directory   %s  (GLIMRA.CFG, GLIMRA.TXT, GLIMRA.DOC)\n",
              shown_text(program_dir).utf8.c_str());
  std::printf("  %d anniversary user%s in %s %d below level %d\n", anniversaries,
              anniversaries == 1 ? "" : "s", month_names[today.month - 1], today.year,
              SAMPLE_NEW_LEVEL);
  return 0;
}
