// glimra against a node that locks through other software (smbd for an SMB
// client, wineserver for a Windows program): the two directions of a lock
// conflict on one record, and what the files hold afterwards.
//
// A node is any program that takes "HOLD_SECONDS PATH@OFFSET+FIELD..." and,
// for each 1024-byte record, locks it (reporting "refused RECORD" when the
// lock is not granted at once, then "granted RECORD" once a waiting lock is),
// reads it, prints "locked" when all are held, and then, HOLD_SECONDS apart,
// adds 1 to the 32-bit field, writes the record back and unlocks it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stress/stress_support.h"

namespace interop {

using namespace stress;

struct NODE_PROGRAM {
  std::vector<std::string> argv;  // before the hold and the records
  std::string cwd;
  std::map<std::string, std::string> env;
  // How the node names a host path (wine's programs see "/" as drive Z:).
  std::string host_path_prefix;
};

// The glimra that runs: the Linux build by default, or another build with
// its own way to start and its own view of host paths (glimra.exe under
// wine, which sees "/" as drive Z:).
struct GLIMRA_PROGRAM {
  std::vector<std::string> argv = {GLIMRA_BIN};
  std::map<std::string, std::string> env;  // added to the run's own
  std::string host_path_prefix;            // before GLIMRA_DRIVE_C's host path
  bool backslashes = false;                // in GLIMRA_DRIVE_C
  std::vector<std::string> strace_options; // for the traced run (glimra_holds)

  std::map<std::string, std::string> env_for(const BBS& bbs, bool traced) const {
    std::map<std::string, std::string> all = traced ? traced_env(bbs) : glimra_env(bbs);
    std::string drive = host_path_prefix + all["GLIMRA_DRIVE_C"];
    if (backslashes)
      for (char& c : drive)
        if (c == '/') c = '\\';
    all["GLIMRA_DRIVE_C"] = drive;
    for (const auto& [name, value] : env) all[name] = value;
    return all;
  }
};

struct RECORD_CHANGE {
  std::string path;  // under the BBS main directory, with '/'
  long offset = 0;
  long field = 0;
  std::string arg() const { return path + "@" + str(offset) + "+" + str(field); }
};

constexpr long MESSAGES_POSTED = 448;      // in a user record
constexpr long LAST_MESSAGE_NUMBER = 47;   // in a conference record

// Whether /proc/locks shows a write lock on exactly [start, start + length)
// of the file.
inline bool write_lock_shown(const std::string& host_path, long start, long length) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, type, pid, device, first, last;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->") fields >> kind;  // a waiter
    if (!(fields >> advisory >> type >> pid >> device >> first >> last)) continue;
    if (type == "WRITE" && device.size() > inode.size() &&
        device.compare(device.size() - inode.size(), inode.size(), inode) == 0 &&
        first == str(start) && last == str(start + length - 1))
      return true;
  }
  return false;
}

struct SCENE {
  TEMP_DIR root;
  BBS bbs{root.path + "/bbs"};
  int user = 0;        // the first user glimra raises
  int conference = 0;  // glimra's conference
  std::unique_ptr<RUN_FACTS> facts;

  // A sample BBS; empty or the reason it could not be made.
  std::string make() {
    make_dirs(bbs.root);
    const std::string made = make_sample(bbs.root, 40, 2, 5);
    if (!made.empty()) return made;
    facts = std::make_unique<RUN_FACTS>(bbs);
    if (facts->anniversary.empty()) return "the sample has no anniversary user";
    user = *facts->anniversary.begin();
    conference = facts->settings.conference;
    if (user == facts->sysop_number) return "the first anniversary user is the sysop";
    return "";
  }
  RECORD_CHANGE user_posted() const {
    return {"MWORK/USERS.DAT", long(user - 1) * 1024, MESSAGES_POSTED};
  }
  RECORD_CHANGE counter() const {
    return {"MWORK/MCONF.DAT", long(conference - 1) * 1024, LAST_MESSAGE_NUMBER};
  }

  // The node's and glimra's changes both in the files: the user's posted
  // count raised by the node and level raised by glimra, and with
  // `node_counter` the conference counter continued from the node's value.
  FAULTS end_state(bool node_counter) const {
    const SNAPSHOT after = snapshot(bbs);
    FAULTS f;
    check_record_files(facts->before, after, f);
    if (!f.empty()) return f;
    const int32_t want_last = facts->before.last_number(conference) + (node_counter ? 1 : 0) +
                              int32_t(facts->anniversary.size());
    if (after.last_number(conference) != want_last)
      f.add("conference " + str(conference) + ": last_message_number " +
            str(after.last_number(conference)) + ", expected " + str(want_last));
    const USER& was = facts->users[size_t(user - 1)];
    const USER now = after.user_list()[size_t(user - 1)];
    const std::string who = "user " + str(user) + " (" + was.name + "): ";
    if (now.posted != was.posted + 1)
      f.add(who + "messages_posted " + str(long(now.posted)) + ", expected the node's " +
            str(long(was.posted + 1)));
    if (now.level != facts->settings.new_level)
      f.add(who + "level " + str(now.level) + ", expected glimra's " +
            str(facts->settings.new_level));
    if (now.level_date != facts->calendar.next_month_date)
      f.add(who + "level date " + now.level_date + ", expected " +
            facts->calendar.next_month_date);
    return f;
  }
};

inline CHILD start_node(const NODE_PROGRAM& node, double hold_seconds,
                        const std::vector<RECORD_CHANGE>& records) {
  std::vector<std::string> argv = node.argv;
  argv.push_back(std::to_string(hold_seconds));
  for (const RECORD_CHANGE& r : records) argv.push_back(r.arg());
  SPAWN_OPTIONS options;
  options.cwd = node.cwd;
  options.env = node.env;
  return spawn(argv, options);
}

// What went wrong in the processes, and what is wrong in the files after.
struct OUTCOME {
  FAULTS run, state;
  int glimra_exit = -1;  // -1: glimra was not run to its end
  std::string node_said;  // the node's output, for a failure's message
};

inline bool said(const CHILD& child, const std::string& word) {
  return ("\n" + child.out).find("\n" + word) != std::string::npos;
}

// The node holds the user's record and the conference's record, changes
// both and lets them go a few seconds apart; glimra, started meanwhile, must
// wait for each and go on from the node's values.
inline OUTCOME node_holds(SCENE& scene, const NODE_PROGRAM& program,
                          const GLIMRA_PROGRAM& glimra_program = GLIMRA_PROGRAM()) {
  OUTCOME outcome;
  FAULTS& f = outcome.run;
  CHILD node = start_node(program, 3, {scene.user_posted(), scene.counter()});
  if (!wait_for_line(node, "locked", 60)) {
    finish(node, 5);
    f.add("the node did not take its locks (" + node.end_words() + "): " + node.out + node.err);
    return outcome;
  }
  SPAWN_OPTIONS options;
  options.cwd = scene.bbs.glimra;
  options.env = glimra_program.env_for(scene.bbs, false);
  CHILD glimra = spawn(glimra_program.argv, options);
  finish(glimra, 180);
  finish(node, 60);
  outcome.glimra_exit = glimra.exit_code;
  if (node.exit_code != 0) f.add("node: exit " + str(node.exit_code) + ": " + node.out + node.err);
  if (said(node, "refused")) f.add("the node found its records locked: " + node.out);
  if (glimra.exit_code != 0)
    f.add("glimra: exit " + str(glimra.exit_code) + ": " + glimra.out + glimra.err);
  outcome.state = scene.end_state(true);
  return outcome;
}

// glimra holds the user's record inside a write that strace makes last
// seconds; the node's lock must be refused, and its waiting lock granted
// after glimra lets go, so that it changes the record glimra wrote. A node
// that takes no lock (`node_locks` false) must find its read or write
// refused ("conflict") until glimra lets go.
// `hold_seconds`: how long glimra's write is held up; where nothing keeps the
// node out, the node's whole change must fit inside it for the loss to show.
inline OUTCOME glimra_holds(SCENE& scene, const NODE_PROGRAM& program, bool node_locks = true,
                            const GLIMRA_PROGRAM& glimra_program = GLIMRA_PROGRAM(),
                            int hold_seconds = 8) {
  OUTCOME outcome;
  FAULTS& f = outcome.run;
  const std::string users = real_host_path(scene.bbs.mwork + "/USERS.DAT");
  const RECORD_CHANGE record = scene.user_posted();
  TEMP_DIR go_dir;
  const std::string go_file = go_dir / "go";
  NODE_PROGRAM waiting = program;
  waiting.env["NODE_GO_FILE"] = program.host_path_prefix + go_file;
  CHILD node = start_node(waiting, 0, {record});
  if (!wait_for_line(node, "ready", 180)) {
    finish(node, 5);
    f.add("the node did not get ready (" + node.end_words() + "): " + node.out + node.err);
    return outcome;
  }
  SPAWN_OPTIONS options;
  options.cwd = scene.bbs.glimra;
  options.env = glimra_program.env_for(scene.bbs, true);
  // Only the first write into USERS.DAT is delayed: the first user's raise.
  std::vector<std::string> traced = {"/usr/bin/strace", "-qq", "-o", "/dev/null"};
  traced.insert(traced.end(), glimra_program.strace_options.begin(), glimra_program.strace_options.end());
  const std::string delay = "inject=pwrite64:delay_enter=" + std::to_string(hold_seconds) + "s:when=1";
  for (const char* a : {"-P", users.c_str(), "-e", "trace=pwrite64", "-e", delay.c_str()})
    traced.push_back(a);
  traced.insert(traced.end(), glimra_program.argv.begin(), glimra_program.argv.end());
  CHILD glimra = spawn(traced, options);
  const double end = now_seconds() + 60;
  bool held = false;
  while (!held && now_seconds() < end) {
    held = write_lock_shown(users, record.offset, 1024);
    if (!held && !pump(glimra, 20)) break;
  }
  if (!held) {
    write_file(go_file, "");
    finish(node, 90);
    finish(glimra, 30);
    f.add("glimra was not seen holding user " + str(scene.user) + "'s record: " + glimra.out +
          glimra.err);
    return outcome;
  }
  // The node was started and made ready before glimra (its start, under
  // wine or a loaded machine, may take longer than glimra's hold); it takes
  // its lock only once the go file appears.
  write_file(go_file, "");
  finish(node, 90);
  finish(glimra, 180);
  outcome.glimra_exit = glimra.exit_code;
  outcome.node_said = node.out + node.err;
  if (node.exit_code != 0) f.add("node: exit " + str(node.exit_code) + ": " + node.out + node.err);
  if (!node_locks) {
    if (!said(node, "conflict")) f.add("the node read and wrote the record while glimra held it");
  } else if (!said(node, "refused")) {
    f.add("the node's first lock was granted while glimra held it");
  } else if (!said(node, "granted")) {
    f.add("the node's waiting lock was not granted: " + node.out + node.err);
  }
  if (glimra.exit_code != 0)
    f.add("glimra: exit " + str(glimra.exit_code) + ": " + glimra.out + glimra.err);
  outcome.state = scene.end_state(false);
  return outcome;
}

}  // namespace interop
