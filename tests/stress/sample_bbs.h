// Sample BBS trees made by glimra-bbs, copied, or handed to another user.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "stress/child_processes.h"
#include "support/support.h"

namespace stress {

// Runs glimra-bbs init; the reason in words when it failed.
inline std::string make_sample(const std::string& root, int users, int conferences, int seed) {
  RUN_RESULT r = run_program({GLIMRA_BBS_BIN, "init", root, "--users", std::to_string(users),
                              "--conferences", std::to_string(conferences), "--seed",
                              std::to_string(seed)},
                             root, {{"GLIMRA_DRIVE_C", root}});
  if (r.exit_code != 0) return "glimra-bbs init failed (" + std::to_string(r.exit_code) + "): " + r.err;
  return "";
}

// The sample BBS the kill tests copy afresh for each kill (600 users, so the
// pass lasts long enough to be killed at several points), made in `dir`.
inline std::string make_kill_sample(const std::string& dir) {
  make_dirs(dir);
  return make_sample(dir, 600, 3, 5);
}

inline void copy_tree(const std::string& from, const std::string& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
}

// Gives the tree under root to `uid` (and the group of that number) with a
// copy of `binary` in it, since the build may lie in a directory that user
// cannot enter; returns the copy's path.
inline std::string hand_tree_to(const std::string& root, const char* binary, int uid) {
  const std::string program = root + "/" + std::filesystem::path(binary).filename().string();
  std::filesystem::copy_file(binary, program);
  chmod(program.c_str(), 0755);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (lchown(e.path().c_str(), uid_t(uid), gid_t(uid)) != 0) return "";
  if (lchown(root.c_str(), uid_t(uid), gid_t(uid)) != 0) return "";
  return program;
}

// `binary` run as a user whom file modes bind: itself when the tests do not
// run as root; else a copy in the tree under root, handed to `uid`, with
// options.uid set. Empty when the tree cannot be handed over.
inline std::string as_bound_user(const std::string& root, const char* binary, int uid,
                                 SPAWN_OPTIONS& options) {
  if (geteuid() != 0) return binary;
  options.uid = uid;
  return hand_tree_to(root, binary, uid);
}

}  // namespace stress
