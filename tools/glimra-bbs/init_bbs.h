// glimra-bbs init: a complete sample BBS and a ready program directory.
#pragma once

#include <cstdint>

struct INIT_OPTIONS {
  const char* host_dir = nullptr;
  int users = 40;
  int conferences = 3;
  uint64_t seed = 1;
};

constexpr int INIT_MAX_CONFERENCES = 255;

// The exit code: 0, or TOOL_FAILED after one line on standard error.
int init_bbs(const INIT_OPTIONS& options);
