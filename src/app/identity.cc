#include "app/identity.h"

#include <cstring>

#include "platform/host.h"

void identity_text(char* out, size_t out_size, const char* value, const char* fallback) {
  size_t n = 0;
  if (value) {
    while (value[n] != '\0' && value[n] != '\n' && value[n] != '\r') ++n;
  }
  const char* source = n > 0 ? value : fallback;
  if (n == 0) n = std::strlen(fallback);
  if (n > out_size - 1) n = out_size - 1;
  std::memcpy(out, source, n);
  out[n] = '\0';
}

void load_identity(RunContext& run) {
  identity_text(run.sysop_name, sizeof run.sysop_name, env_text("GLIMRA_SYSOP"), "Joe Sysop");
  identity_text(run.bbs_name, sizeof run.bbs_name, env_text("GLIMRA_BBS"), "Unnamed BBS");
}
