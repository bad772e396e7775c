#include "platform/env_notices.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

char kept[ENV_NOTICES_KEPT][200];
int kept_count = 0;
bool keep_only = false;

}  // namespace

void env_notice(const char* text) {
  if (kept_count < ENV_NOTICES_KEPT) std::snprintf(kept[kept_count++], sizeof kept[0], "%s", text);
  if (keep_only) return;
  // One write, so that the line is not torn apart by another writer.
  char line[sizeof kept[0] + 16];
  const int length = std::snprintf(line, sizeof line, "glimra: %s\n", text);
  if (length <= 0) return;
  const size_t size = static_cast<size_t>(length) < sizeof line ? size_t(length) : sizeof line - 1;
  ssize_t ignored = write(2, line, size);
  (void)ignored;
}

void env_notices_keep_only() { keep_only = true; }

int env_notice_count() { return kept_count; }

const char* env_notice_text(int index) {
  return index >= 0 && index < kept_count ? kept[index] : "";
}
