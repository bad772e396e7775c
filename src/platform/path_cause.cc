/*
 * Composes the one-line reason for a failed path. The DOS path is resolved first; only a resolved
 * one is looked up on the host, and the component at fault is then added to the error's words. A
 * path on an unmapped drive, or one that does not resolve, gets its own text and ends there.
 */
#include "platform/path_cause.h"

#include <cstdio>
#include <string>

#include "platform/ascii.h"
#include "platform/dos_paths.h"
#include "platform/host.h"
#include "platform/path_lookup.h"

char dos_path_drive(const char* dos_path) {
  // Only a letter before the colon counts: "d:\X" gives 'D', while "1:\X" falls back to the
  // current drive.
  if (dos_path != nullptr && dos_path[0] != '\0' && dos_path[1] == ':') {
    char c = dos_path[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return ascii_upper(c);
  }
  return dos_current_drive();
}

namespace {

// "C:\TRIBBS", "\TRIBBS": not relative to the current directory.
bool from_a_root(const char* dos_path) {
  if (dos_path[0] != '\0' && dos_path[1] == ':') dos_path += 2;
  return dos_path[0] == '\\' || dos_path[0] == '/';
}

bool any_drive_mapped() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    char name[] = "GLIMRA_DRIVE_?";
    // Index 13 is the '?' in the name. An empty value counts as unset, as it does when the drives
    // are mapped.
    name[13] = letter;
    const char* value = env_text(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace

void explain_dos_path(const char* dos_path, int error, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  out[0] = '\0';
  std::string host;
  const DOS_STATUS status = dos_to_host(dos_path, host);
  if (status == DOS_STATUS::no_drive) {
    const char drive = dos_path_drive(dos_path);
    std::snprintf(out, out_size, "drive %c: is not mapped to a host directory (set GLIMRA_DRIVE_%c)",
                  drive, drive);
    return;
  }
  if (status != DOS_STATUS::ok) {
    std::snprintf(out, out_size, "no host path: %s", dos_status_text(status));
    return;
  }
  // The caller's errno is kept, since a new lookup could find nothing wrong: a file that refused a
  // write as read-only still exists.
  if (error == 0) error = host_lookup_error(host);
  if (error == 0) {
    std::snprintf(out, out_size, "%s", host.c_str());
    return;
  }
  // A fault text starting with "/ has no " means the path already fails at the host's root. The
  // mapping hint is given only if the DOS path also starts at a root and no drive letter is set,
  // as C: then stands for "/".
  const std::string fault = host_component_at_fault(host, error);
  if (fault.empty())
    std::snprintf(out, out_size, "%s: %s", host.c_str(), host_lookup_text(error));
  else if (fault.rfind("/ has no ", 0) == 0 && from_a_root(dos_path) && !any_drive_mapped())
    // A BBS that is not at the host's root: the drive is what is missing.
    std::snprintf(out, out_size,
                  "%s: %s (%s); %c: is / while no GLIMRA_DRIVE_ letter is set: set "
                  "GLIMRA_DRIVE_%c to the directory the BBS's nodes see as %c:",
                  host.c_str(), host_lookup_text(error), fault.c_str(), dos_path_drive(dos_path),
                  dos_path_drive(dos_path), dos_path_drive(dos_path));
  else
    std::snprintf(out, out_size, "%s: %s (%s)", host.c_str(), host_lookup_text(error),
                  fault.c_str());
}
