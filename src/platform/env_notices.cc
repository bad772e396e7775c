#include "platform/env_notices.h"

#include <cstdio>
#include <cstring>

#include "platform/error_line.h"

namespace {

char kept[ENV_NOTICES_KEPT][200];
int kept_count = 0;
bool keep_only = false;

}  // namespace

void env_notice(const char* text) {
  if (kept_count < ENV_NOTICES_KEPT) std::snprintf(kept[kept_count++], sizeof kept[0], "%s", text);
  if (keep_only) return;
  // As the run's other warnings, so that a log has it after the screen.
  error_line("warning: %s", text);
}

void env_notices_keep_only() { keep_only = true; }

int env_notice_count() { return kept_count; }

const char* env_notice_text(int index) {
  return index >= 0 && index < kept_count ? kept[index] : "";
}
