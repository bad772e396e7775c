#include "app/identity.h"

#include <cstring>

#include "platform/host.h"
#include "platform/utf8_to_cp437.h"

void identity_text(char* out, size_t out_size, const char* value, const char* fallback,
                   CP437_LOSSES* lost) {
  // The field's width counts CP437 characters, so the cut comes after the
  // conversion.
  if (line_to_cp437(value, out, out_size, lost) > 0) return;
  size_t n = std::strlen(fallback);
  if (n > out_size - 1) n = out_size - 1;
  std::memcpy(out, fallback, n);
  out[n] = '\0';
}

void load_identity(RunContext& run) {
  identity_text(run.sysop_name, sizeof run.sysop_name, env_text("GLIMRA_SYSOP"), "Joe Sysop");
  identity_text(run.bbs_name, sizeof run.bbs_name, env_text("GLIMRA_BBS"), "Unnamed BBS");
}
