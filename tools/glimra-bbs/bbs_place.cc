/*
 * Turns host directories given on the command line into DOS paths, and finds where a BBS keeps its
 * data. The drive mapping is read first, since the conversions go through it. An existing
 * directory is converted directly, while a new one is built from its nearest existing ancestor
 * with the rest joined on. Locating a BBS starts from the same conversion, then tests for the
 * files that mark a main directory and settles the data directory. Failed conversions and joins
 * report their own reason, so callers just pass the false on.
 */
#include "bbs_place.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbsdata/system_files.h"
#include "platform/dos_paths.h"
#include "platform/host_dirs.h"
#include "platform/utf8_to_cp437.h"
#include "shown_text.h"
#include "tool_errors.h"
#include "view_file.h"

bool start_drive_mapping() {
  std::string message;
  if (dos_init_mapping(message)) return true;
  tool_fail("%s", message.c_str());
  return false;
}

namespace {

// The DOS form of host_dir; failures name `shown`, the path the user gave.
bool dos_form_named(const char* host_dir, const char* shown, char* out, size_t out_size) {
  // The statuses a user can act on get their own wording; whatever else is not ok falls through to
  // the general text below.
  DOS_STATUS status = dos_from_host(host_dir, out, out_size);
  if (status == DOS_STATUS::not_found) {
    tool_fail("%s does not exist", shown);
    return false;
  }
  if (status == DOS_STATUS::no_drive) {
    tool_fail("%s lies on no DOS drive: set GLIMRA_DRIVE_C (or another drive) to a directory "
              "that holds it",
              shown);
    return false;
  }
  if (status == DOS_STATUS::too_long) {
    tool_fail("the DOS form of %s is longer than the BBS's paths can hold", shown);
    return false;
  }
  if (status != DOS_STATUS::ok) {
    tool_fail("%s has no DOS form: %s", shown, dos_status_text(status));
    return false;
  }
  return true;
}

}  // namespace

bool dos_form_of(const char* host_dir, char* out, size_t out_size) {
  return dos_form_named(host_dir, host_dir, out, out_size);
}

bool dos_form_of_new(const char* host_dir, char* out, size_t out_size) {
  if (host_dir[0] == '\0') {
    tool_fail("the directory name is empty");
    return false;
  }
  // Made whole by the host's own rules first, so "C:/SAMPLE", "..\..\SAMPLE"
  // and "C:\SAMPLE\" name on Windows what they name there.
  std::string existing;
  if (!host_absolute_path(host_dir, existing)) {
    tool_fail("cannot tell where %s is: the working directory cannot be read", host_dir);
    return false;
  }
  // The nearest directory that is there gives the DOS form; the names below
  // it that are not there yet are added to it.
  std::vector<std::string> missing;
  char existing_dos[TOOL_PATH_SIZE];
  // Climbs one level per pass, and only while the path is not there; any other status ends the
  // loop and is judged after it. With C: at /srv and only /srv present, /srv/a/b leaves "b", "a"
  // in missing and /srv in existing.
  while (dos_from_host(existing.c_str(), existing_dos, sizeof existing_dos) ==
         DOS_STATUS::not_found) {
    std::string parent, name;
    if (!host_parent_dir(existing, parent, name)) {
      tool_fail("cannot make %s: %s is not there", host_dir, existing.c_str());
      return false;
    }
    // A backslash can be part of a Linux file name, but in the DOS path it would split the name
    // into two directories.
    if (name == ".." || name.find('\\') != std::string::npos) {
      tool_fail("%s is not a directory name init can make", host_dir);
      return false;
    }
    missing.push_back(name);
    existing = parent;
  }
  // Converts once more, now with a report, which names the path the user typed and not the
  // ancestor the climb ended at.
  if (!dos_form_named(existing.c_str(), host_dir, existing_dos, sizeof existing_dos)) return false;
  char joined[TOOL_PATH_SIZE];
  std::memcpy(joined, existing_dos, std::strlen(existing_dos) + 1);
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
    // Named in CP437 as the BBS would name it, when the host name has that form.
    std::string dos_name;
    if (!host_name_to_cp437(*name, dos_name)) dos_name = *name;
    // A second buffer, because join_dos prints into dest while it still reads dir; the two must
    // not overlap.
    char longer[TOOL_PATH_SIZE];
    if (!join_dos(longer, joined, dos_name.c_str())) return false;
    std::memcpy(joined, longer, sizeof joined);
  }
  if (std::strlen(joined) + 1 > out_size) {
    tool_fail("the DOS form of %s is longer than the BBS's paths can hold", host_dir);
    return false;
  }
  std::memcpy(out, joined, std::strlen(joined) + 1);
  return true;
}

bool join_dos(char* dest, const char* dir, const char* name) {
  size_t length = std::strlen(dir);
  // A drive root such as "C:\" already ends in a backslash and gets no second one. An empty name
  // leaves a trailing backslash: "C:\TRIBBS" and "" give "C:\TRIBBS\".
  const char* separator = (length > 0 && dir[length - 1] == '\\') ? "" : "\\";
  int written = std::snprintf(dest, 82, "%s%s%s", dir, separator, name);
  // snprintf returns the length the whole path would have had, so a cut path is caught too: 80
  // characters pass, 81 are refused. After a refusal dest holds text that must not be used.
  if (written < 0 || written > 80) {
    tool_fail("the path %s%s%s is longer than the BBS's 80 characters", dir, separator, name);
    return false;
  }
  return true;
}

bool locate_bbs(const char* host_dir, BBS_PLACE& place) {
  // main_dir is filled in before the directory is proved, so place means something only when the
  // result is true.
  if (!dos_form_of(host_dir, place.main_dir, sizeof place.main_dir)) return false;
  if (!dos_exists(place.main_dir)) {
    tool_fail("%s does not exist", host_dir);
    return false;
  }
  char path[TOOL_PATH_SIZE];
  if (!join_dos(path, place.main_dir, "TTPROT.EXE")) return false;
  if (!dos_exists(path)) {
    tool_fail("%s is not a TriBBS main directory: it holds no TTPROT.EXE", host_dir);
    return false;
  }
  if (!join_dos(path, place.main_dir, "SYSDAT2.DAT")) return false;
  VIEW_FILE<SYSDAT2DATA> sysdat2;
  VIEW_OPEN opened = view_open(sysdat2, path);
  if (opened == VIEW_OPEN::missing) {
    tool_fail("%s is not a TriBBS main directory: it holds no SYSDAT2.DAT", host_dir);
    return false;
  }
  if (opened != VIEW_OPEN::ok) return false;
  // The data path is read from record 1, so a file too short for one record is refused here.
  if (sysdat2.count < 1) {
    tool_fail("%s is damaged: it holds no whole record", path);
    return false;
  }
  SYSDAT2DATA record;
  if (!view_read(sysdat2, 1, record)) return false;
  record.data_path.copy_to(place.data_path, sizeof place.data_path);

  char stored_mwork[TOOL_PATH_SIZE], own_mwork[TOOL_PATH_SIZE];
  if (!join_dos(stored_mwork, place.data_path, "MWORK")) return false;
  if (!join_dos(own_mwork, place.main_dir, "MWORK")) return false;
  // The main directory takes over only when the stored path lacks MWORK and the main directory has
  // it. With MWORK in neither place the stored path stays and the result is still true, so callers
  // cannot count on MWORK being there.
  if (!dos_exists(stored_mwork) && dos_exists(own_mwork)) {
    SHOWN_TEXT stored = shown_text(place.data_path, sizeof place.data_path);
    std::fprintf(stderr,
                 "glimra-bbs: note: the data directory \"%s\" that SYSDAT2.DAT names is not "
                 "there under the drive mapping in effect; reading %s instead\n",
                 stored.utf8.c_str(), own_mwork);
    if (!join_dos(place.data_path, place.main_dir, "")) return false;
  }
  return true;
}
