#include "bbs_place.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bbsdata/system_files.h"
#include "platform/dos_paths.h"
#include "shown_text.h"
#include "tool_errors.h"
#include "view_file.h"

namespace {

// Why the mapping could not be read, when it could not.
std::string mapping_problem;

}  // namespace

void start_drive_mapping() {
  std::string message;
  if (!dos_init(message)) mapping_problem = message.empty() ? "no drive is mapped" : message;
}

bool dos_form_of(const char* host_dir, char* out, size_t out_size) {
  DOS_STATUS status = dos_from_host(host_dir, out, out_size);
  if (status == DOS_STATUS::not_found) {
    tool_fail("%s does not exist", host_dir);
    return false;
  }
  if (status == DOS_STATUS::no_drive && !mapping_problem.empty()) {
    // The platform takes no mapping whose start-up directory lies off it.
    tool_fail("the drive mapping cannot be used, so %s has no DOS form: %s (start glimra-bbs "
              "from a directory on a mapped drive)",
              host_dir, mapping_problem.c_str());
    return false;
  }
  if (status == DOS_STATUS::no_drive) {
    tool_fail("%s lies on no DOS drive: set GLIMRA_DRIVE_C (or another drive) to a directory "
              "that holds it",
              host_dir);
    return false;
  }
  if (status == DOS_STATUS::too_long) {
    tool_fail("the DOS form of %s is longer than the BBS's paths can hold", host_dir);
    return false;
  }
  if (status != DOS_STATUS::ok) {
    tool_fail("%s has no DOS form: %s", host_dir, dos_status_text(status));
    return false;
  }
  return true;
}

bool dos_form_of_new(const char* host_dir, char* out, size_t out_size) {
  std::string host = host_dir;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host.empty()) {
    tool_fail("the directory name is empty");
    return false;
  }
  if (dos_from_host(host.c_str(), out, out_size) == DOS_STATUS::ok) return true;
  // Not there yet: its parent must be, and the new name is added to the
  // parent's DOS form as spelled.
  size_t slash = host.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  if (name == "." || name == ".." || name.find('\\') != std::string::npos) {
    tool_fail("%s is not a directory name init can make", host_dir);
    return false;
  }
  char parent_dos[82];
  if (!dos_form_of(parent.c_str(), parent_dos, sizeof parent_dos)) return false;
  char joined[82];
  if (!join_dos(joined, parent_dos, name.c_str())) return false;
  if (std::strlen(joined) + 1 > out_size) {
    tool_fail("the DOS form of %s is longer than the BBS's paths can hold", host_dir);
    return false;
  }
  std::memcpy(out, joined, std::strlen(joined) + 1);
  return true;
}

bool join_dos(char* dest, const char* dir, const char* name) {
  size_t length = std::strlen(dir);
  const char* separator = (length > 0 && dir[length - 1] == '\\') ? "" : "\\";
  int written = std::snprintf(dest, 82, "%s%s%s", dir, separator, name);
  if (written < 0 || written > 80) {
    tool_fail("the path %s%s%s is longer than the BBS's 80 characters", dir, separator, name);
    return false;
  }
  return true;
}

bool locate_bbs(const char* host_dir, BBS_PLACE& place) {
  if (!dos_form_of(host_dir, place.main_dir, sizeof place.main_dir)) return false;
  if (!dos_exists(place.main_dir)) {
    tool_fail("%s does not exist", host_dir);
    return false;
  }
  char path[82];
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
  if (sysdat2.count < 1) {
    tool_fail("%s is damaged: it holds no whole record", path);
    return false;
  }
  SYSDAT2DATA record;
  if (!view_read(sysdat2, 1, record)) return false;
  record.data_path.copy_to(place.data_path, sizeof place.data_path);

  char stored_mwork[82], own_mwork[82];
  if (!join_dos(stored_mwork, place.data_path, "MWORK")) return false;
  if (!join_dos(own_mwork, place.main_dir, "MWORK")) return false;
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
