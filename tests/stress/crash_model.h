// The states a stop could leave of a recorded run: a kill after any prefix
// of its changes, and a power cut under a conservative model: a write (or a
// truncation) is durable once its file is synced after it, a name (a create,
// rename, link or removal) once the directory it is in is synced; anything not yet durable
// may be kept or lost, each on its own. Files are followed as inodes, so a
// write to a file whose name was lost is lost with it, and a rename that
// reached the disk carries the data its file had.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "stress/fs_record.h"
#include "support/support.h"

namespace stress {

inline std::string parent_of(const std::string& rel_path) {
  const size_t slash = rel_path.find_last_of('/');
  return slash == std::string::npos ? std::string() : rel_path.substr(0, slash);
}

// What a state is made of: which of the recorded changes reached the disk.
struct CRASH_STATE {
  long point = 0;              // changes 0 .. point-1 were made
  std::vector<bool> kept;      // for each of them: reached the disk
  std::string label;           // in words, for a failure message
};

class CRASH_MODEL {
 public:
  // `base`: the tree before the run (a host path); `ops`: the run's changes.
  CRASH_MODEL(const std::string& base, std::vector<FS_OP> ops) : base_(base), ops_(std::move(ops)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(base_)) {
      const std::string p = e.path().string().substr(base_.size() + 1);
      const int id = new_inode(e.is_directory(), p);
      base_names_[p] = id;
    }
    // One pass with every change made: which inode each change works on.
    std::map<std::string, int> names = base_names_;
    inode_of_.assign(ops_.size(), -1);
    for (size_t i = 0; i < ops_.size(); ++i) {
      const FS_OP& op = ops_[i];
      auto found = names.find(op.path);
      const int current = found == names.end() ? -1 : found->second;
      switch (op.kind) {
        case FS_KIND::CREATE: case FS_KIND::MKDIR:
          inode_of_[i] = new_inode(op.kind == FS_KIND::MKDIR, "");
          names[op.path] = inode_of_[i];
          break;
        case FS_KIND::RENAME: case FS_KIND::LINK:
          inode_of_[i] = current;
          if (current >= 0) {
            names[op.to] = current;
            if (op.kind == FS_KIND::RENAME) names.erase(op.path);
          }
          break;
        case FS_KIND::UNLINK: case FS_KIND::RMDIR:
          inode_of_[i] = current;
          names.erase(op.path);
          break;
        default:
          inode_of_[i] = current;
      }
      if (inode_of_[i] < 0 && op.kind != FS_KIND::SYNC_ALL)
        unfollowed_.push_back("change " + std::to_string(i) + " (" + describe(op) + ") names no file");
      if (op.kind == FS_KIND::WRITE || op.kind == FS_KIND::TRUNCATE)
        if (inode_of_[i] >= 0) touched_.insert(inode_of_[i]);
      if (op.kind != FS_KIND::SYNC_FILE && op.kind != FS_KIND::SYNC_DIR && op.kind != FS_KIND::SYNC_ALL) {
        touched_paths_.insert(op.path);
        if (!op.to.empty()) touched_paths_.insert(op.to);
      }
    }
  }

  const std::vector<FS_OP>& ops() const { return ops_; }
  const std::vector<std::string>& unfollowed() const { return unfollowed_; }

  static bool is_sync(const FS_OP& op) {
    return op.kind == FS_KIND::SYNC_FILE || op.kind == FS_KIND::SYNC_DIR || op.kind == FS_KIND::SYNC_ALL;
  }
  static bool is_data(const FS_OP& op) { return op.kind == FS_KIND::WRITE || op.kind == FS_KIND::TRUNCATE; }

  // The changes before `point` that are not yet durable there.
  std::vector<size_t> pending(long point) const {
    std::vector<size_t> list;
    for (size_t i = 0; i < size_t(point); ++i) {
      const FS_OP& op = ops_[i];
      if (is_sync(op)) continue;
      if (!durable(i, point)) list.push_back(i);
    }
    return list;
  }

  // Whether change i is on the disk for sure once changes 0 .. point-1 are made.
  bool durable(size_t i, long point) const {
    const FS_OP& op = ops_[i];
    // A rename or link is one change of the name it gives: its directory's sync
    // makes it durable (and the old name's removal with it).
    std::set<std::string> dirs;
    if (!is_data(op)) dirs.insert(parent_of(op.to.empty() ? op.path : op.to));
    for (size_t j = i + 1; j < size_t(point); ++j) {
      const FS_OP& s = ops_[j];
      if (s.kind == FS_KIND::SYNC_ALL) return true;
      if (is_data(op) && s.kind == FS_KIND::SYNC_FILE && inode_of_[j] == inode_of_[i]) return true;
      if (!is_data(op) && s.kind == FS_KIND::SYNC_DIR) dirs.erase(s.path);
      if (!is_data(op) && dirs.empty()) return true;
    }
    return false;
  }

  // The files a state holds, by path: each path the run touched, and each
  // file whose bytes changed, with its bytes (directories as "/").
  struct TREE {
    std::map<std::string, std::string> files;  // path -> bytes, or "\0dir" for a directory
    std::set<std::string> gone;                // base paths no longer there
    std::string signature() const {
      std::string s;
      for (const auto& [p, b] : files) s += p + '\n' + std::to_string(std::hash<std::string>()(b)) + '\n';
      for (const auto& p : gone) s += "-" + p + '\n';
      return s;
    }
  };

  TREE tree_of(const CRASH_STATE& state) const {
    std::map<std::string, int> names = base_names_;
    std::map<int, std::string> bytes;
    auto content = [&](int id) -> std::string& {
      auto f = bytes.find(id);
      if (f != bytes.end()) return f->second;
      std::string& b = bytes[id];
      if (!inode_path_[size_t(id)].empty()) b = read_file(base_ + "/" + inode_path_[size_t(id)]);
      return b;
    };
    for (size_t i = 0; i < size_t(state.point); ++i) {
      if (!state.kept[i]) continue;
      const FS_OP& op = ops_[i];
      const int id = inode_of_[i];
      if (id < 0) continue;
      switch (op.kind) {
        case FS_KIND::WRITE: {
          std::string& b = content(id);
          if (b.size() < op.offset + op.data.size()) b.resize(op.offset + op.data.size(), '\0');
          b.replace(op.offset, op.data.size(), op.data);
          break;
        }
        case FS_KIND::TRUNCATE:
          content(id).resize(op.offset, '\0');
          break;
        case FS_KIND::CREATE: case FS_KIND::MKDIR:
          names[op.path] = id;
          break;
        case FS_KIND::RENAME: case FS_KIND::LINK: {
          names[op.to] = id;
          auto from = names.find(op.path);
          if (op.kind == FS_KIND::RENAME && from != names.end() && from->second == id) names.erase(from);
          break;
        }
        case FS_KIND::UNLINK: case FS_KIND::RMDIR: {
          auto at = names.find(op.path);
          if (at != names.end() && at->second == id) names.erase(at);
          break;
        }
        default:
          break;
      }
    }
    TREE t;
    for (const auto& [p, id] : names) {
      auto base = base_names_.find(p);
      const bool same_inode = base != base_names_.end() && base->second == id;
      if (same_inode && !touched_.count(id)) continue;
      if (same_inode && !bytes.count(id)) continue;  // its changes all lost
      t.files[p] = is_dir_[size_t(id)] ? std::string("\0dir", 4) : content(id);
    }
    for (const auto& [p, id] : base_names_)
      if (!names.count(p)) t.gone.insert(p);
    return t;
  }

  // Makes the state in `dir` (which must not exist): the tree before the run
  // with the state's files over it. Large files no change touches are linked,
  // not copied (the caller checks they stay as they were).
  void make(const TREE& t, const std::string& dir) const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(base_)) {
      const std::string p = e.path().string().substr(base_.size() + 1);
      const std::string target = dir + "/" + p;
      if (e.is_directory()) {
        std::filesystem::create_directories(target);
        continue;
      }
      if (t.gone.count(p) || t.files.count(p)) continue;
      const int id = base_names_.at(p);
      if (!touched_.count(id) && !touched_paths_.count(p) && e.file_size() >= 65536)
        std::filesystem::create_hard_link(e.path(), target);
      else
        std::filesystem::copy_file(e.path(), target);
    }
    for (const auto& p : t.gone) std::filesystem::remove_all(dir + "/" + p);
    for (const auto& [p, b] : t.files) {
      if (b == std::string("\0dir", 4)) std::filesystem::create_directories(dir + "/" + p);
    }
    for (const auto& [p, b] : t.files)
      if (b != std::string("\0dir", 4)) write_file(dir + "/" + p, b);
  }

  // The files linked into every state: checked by the caller after the runs.
  std::vector<std::string> linked_files() const {
    std::vector<std::string> list;
    for (const auto& e : std::filesystem::recursive_directory_iterator(base_)) {
      if (e.is_directory()) continue;
      const std::string p = e.path().string().substr(base_.size() + 1);
      const int id = base_names_.at(p);
      if (!touched_.count(id) && !touched_paths_.count(p) && e.file_size() >= 65536) list.push_back(p);
    }
    return list;
  }

 private:
  int new_inode(bool dir, const std::string& base_path) {
    is_dir_.push_back(dir);
    inode_path_.push_back(base_path);
    return int(is_dir_.size() - 1);
  }

  std::string base_;
  std::vector<FS_OP> ops_;
  std::map<std::string, int> base_names_;
  std::vector<bool> is_dir_;
  std::vector<std::string> inode_path_;  // where a base inode's bytes are
  std::vector<int> inode_of_;
  std::set<int> touched_;
  std::set<std::string> touched_paths_;
  std::vector<std::string> unfollowed_;
};

}  // namespace stress
