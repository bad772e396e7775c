#include "platform/path_cause.h"

#include <cstdio>
#include <string>

#include "platform/ascii.h"
#include "platform/dos_paths.h"
#include "platform/path_lookup.h"

char dos_path_drive(const char* dos_path) {
  if (dos_path != nullptr && dos_path[0] != '\0' && dos_path[1] == ':') {
    char c = dos_path[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return ascii_upper(c);
  }
  return dos_current_drive();
}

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
  if (error == 0) error = host_lookup_error(host);
  if (error == 0) {
    std::snprintf(out, out_size, "%s", host.c_str());
    return;
  }
  const std::string fault = host_component_at_fault(host, error);
  if (fault.empty())
    std::snprintf(out, out_size, "%s: %s", host.c_str(), host_lookup_text(error));
  else
    std::snprintf(out, out_size, "%s: %s (%s)", host.c_str(), host_lookup_text(error),
                  fault.c_str());
}
