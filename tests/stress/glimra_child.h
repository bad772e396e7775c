// glimra started as a child in a sample BBS's own directory.
#pragma once

#include <map>
#include <string>

#include "stress/bbs_snapshot.h"
#include "stress/child_processes.h"

namespace stress {

inline std::map<std::string, std::string> glimra_env(const BBS& bbs,
                                                     const char* pause_scale = "0") {
  return {{"GLIMRA_DRIVE_C", bbs.root}, {"GLIMRA_PAUSE_SCALE", pause_scale}};
}

// glimra started in the BBS's own directory, its pauses scaled as given.
inline CHILD start_glimra(const BBS& bbs, const char* pause_scale) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = glimra_env(bbs, pause_scale);
  return spawn({GLIMRA_BIN}, options);
}

// For a run under ptrace or strace: a sanitizer build's leak check cannot
// work there (it traces the process itself, from a thread of its own).
inline std::map<std::string, std::string> traced_env(const BBS& bbs) {
  auto env = glimra_env(bbs);
  env["ASAN_OPTIONS"] = "detect_leaks=0";
  return env;
}

// glimra in the BBS's own directory, stopped for tracing at its exec.
inline SPAWN_OPTIONS traced_in(const BBS& bbs) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = traced_env(bbs);
  options.traced = true;
  return options;
}

}  // namespace stress
