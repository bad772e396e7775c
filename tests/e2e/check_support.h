// glimra --check on sample BBSs: the BBS, both forms of the report read back
// into the facts they must agree on, every JSON output validated against the
// installed schema (docs/glimra-check.schema.json), and a snapshot of a tree
// that never opens a FIFO or follows a link.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/support.h"

inline const char* const MAY_1996 = "1996-05-15 10:00:00";
inline constexpr uid_t NOBODY = 65534;

inline bool tool_present(const char* path) { return access(path, X_OK) == 0; }

// A sample BBS (glimra-bbs init) under C: = root, Glimra's directory C:\GLIMRA,
// made in May 1996 so that it holds May anniversaries. The same users and seed
// make the same files.
struct CHECK_BBS {
  TEMP_DIR temp;
  std::string root = temp / "c";
  std::string glimra = root + "/GLIMRA";
  std::string tribbs = root + "/TRIBBS";
  std::string mwork = tribbs + "/MWORK";
  std::string program = GLIMRA_BIN;
  bool as_nobody = false;
  std::map<std::string, std::string> env;  // beside the drive and the pause scale

  explicit CHECK_BBS(int users = 30, int seed = 7) {
    make_dirs(root);
    RUN_RESULT made = run_program({"/usr/bin/faketime", "-f", MAY_1996, GLIMRA_BBS_BIN, "init", root,
                                   "--users", std::to_string(users), "--conferences", "2", "--seed",
                                   std::to_string(seed)},
                                  root,
                                  {{"GLIMRA_DRIVE_C", root}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    EXPECT_EQ(made.exit_code, 0) << made.err;
  }
  void settings(const std::string& conference, const std::string& level,
                const std::string& display = "ANNIV.BBS") const {
    write_file(glimra + "/GLIMRA.CFG", "C:\\TRIBBS\r\nY\r\n" + conference + "\r\n" + level +
                                           "\r\n" + display + "\r\nY\r\n@X0E\r\n@X0B\r\n");
  }
  RUN_RESULT glimra_with(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv;
    if (as_nobody)
      argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const char* a : {"/usr/bin/faketime", "-f", MAY_1996}) argv.push_back(a);
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> all = env;
    all["GLIMRA_DRIVE_C"] = root;
    if (all.find("GLIMRA_PAUSE_SCALE") == all.end()) all["GLIMRA_PAUSE_SCALE"] = "0";
    all["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    return run_program(argv, glimra, all);
  }
  RUN_RESULT check(const std::vector<std::string>& arguments = {"--check"}) const {
    return glimra_with(arguments);
  }
  RUN_RESULT run() const { return glimra_with({}); }
  // Everything under root owned by nobody, and the program copied where
  // nobody can reach it: the run as the BBS's user. Needs root.
  void hand_to_nobody() {
    const std::string copy = temp / "glimra";
    std::filesystem::copy_file(GLIMRA_BIN, copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(chmod(temp.path.c_str(), 0755), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      EXPECT_EQ(lchown(e.path().c_str(), NOBODY, NOBODY), 0) << e.path();
    EXPECT_EQ(lchown(root.c_str(), NOBODY, NOBODY), 0);
    program = copy;
    as_nobody = true;
  }
};

// Every name under a root with its kind and, for a regular file, its bytes;
// a link by its target. Nothing is opened but regular files.
inline void safe_tree_into(const std::string& root, const std::string& rel,
                           std::map<std::string, std::string>& out) {
  DIR* dir = opendir((root + rel).c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = rel + "/" + name;
    struct stat st;
    if (lstat((root + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      out[path + "/"] = "dir " + std::to_string(st.st_mode & 07777);
      safe_tree_into(root, path, out);
    } else if (S_ISREG(st.st_mode)) {
      // A sparse file of gigabytes is known by its size, not read.
      out[path] = st.st_size > (64 << 20) ? "size " + std::to_string(st.st_size)
                                          : read_file(root + path);
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink((root + path).c_str(), target, sizeof target);
      out[path] = "link " + std::string(target, n > 0 ? size_t(n) : 0);
    } else {
      out[path] = "special " + std::to_string(st.st_mode);
    }
  }
  closedir(dir);
}

inline std::map<std::string, std::string> safe_tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  safe_tree_into(root, "", tree);
  return tree;
}

// The facts both forms must agree on, one line each.
struct FACTS {
  bool would_run = false;
  std::vector<std::string> problems;  // "[step] text"
  std::vector<std::string> warnings;
  std::vector<std::string> users;     // "number name first-call level new-level"
  std::string totals;                 // "users anniversaries messages"
};

inline FACTS facts_of_text(const std::string& text) {
  FACTS f;
  std::istringstream in(text);
  std::string line;
  std::string section;
  const std::regex user(R"(^ +(\d+)  (.*)  first call (\S*)  level (-?\d+) -> (-?\d+)$)");
  const std::regex totals(R"(^  totals: (\d+) users?, last user number \d+, (\d+) anniversar(?:y|ies), (\d+) messages?$)");
  const std::regex go(R"(^The run would go through(?:, with \d+ warnings?)?\.$)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ') section = line;
    if (std::regex_match(line, go)) f.would_run = true;
    if (line.rfind("The run would not go through:", 0) == 0) section = "problems";
    if (section == "problems" && line.rfind("  [", 0) == 0) f.problems.push_back(line.substr(2));
    if (section == "Warnings" && line.rfind("  ", 0) == 0) f.warnings.push_back(line.substr(2));
    if (std::regex_match(line, m, user))
      f.users.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                        m[5].str());
    if (std::regex_match(line, m, totals))
      f.totals = m[1].str() + " " + m[2].str() + " " + m[3].str();
  }
  return f;
}

inline bool jsonschema_present() {
  static const int present =
      run_program({"/usr/bin/python3", "-c", "import jsonschema"}, "/", {}).exit_code == 0 ? 1 : 0;
  return present == 1;
}

// The JSON against docs/glimra-check.schema.json (draft 2020-12): each error
// on a line. Skips the test where python3-jsonschema is missing.
inline void expect_schema_valid(const std::string& json) {
  if (!jsonschema_present()) {
    GTEST_SKIP() << "python3-jsonschema is not installed: the JSON is not validated";
  }
  TEMP_DIR dir;
  write_file(dir / "check.json", json);
  const char* script =
      "import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "v = jsonschema.Draft202012Validator(schema)\n"
      "d = json.load(open(sys.argv[2], encoding='utf-8'))\n"
      "for e in sorted(v.iter_errors(d), key=lambda e: list(map(str, e.path))):\n"
      "  print('/'.join(map(str, e.path)) + ': ' + e.message)\n";
  write_file(dir / "validate.py", script);
  RUN_RESULT r = run_program({"/usr/bin/python3", dir / "validate.py",
                              std::string(GLIMRA_SOURCE_DIR) + "/docs/glimra-check.schema.json",
                              dir / "check.json"},
                             dir.path, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "") << json;
}

// The JSON through Python's own parser: proof that it parses, and the same
// facts read from it.
inline FACTS facts_of_json(const std::string& json, std::string& error) {
  TEMP_DIR dir;
  write_file(dir / "check.json", json);
  const char* script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "print('would_run', int(d['would_run']))\n"
      "for p in d['problems']: print('problem [%s] %s' % (p['step'], p['text']))\n"
      "for w in d['warnings']: print('warning ' + w)\n"
      "u = d['users']\n"
      "for s in u['selected']: print('user %d %s %s %d %d' % (s['number'], s['name'], "
      "s['first_call_date'], s['level'], s['new_level']))\n"
      "if u['read']: print('totals %d %d %d' % (u['count'], u['anniversaries'], u['messages']))\n";
  write_file(dir / "facts.py", script);
  RUN_RESULT r = run_program({"/usr/bin/python3", dir / "facts.py", dir / "check.json"}, dir.path, {});
  FACTS f;
  if (r.exit_code != 0) {
    error = "python3: " + r.err;
    return f;
  }
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "would_run 1") f.would_run = true;
    if (line.rfind("problem ", 0) == 0) f.problems.push_back(line.substr(8));
    if (line.rfind("warning ", 0) == 0) f.warnings.push_back(line.substr(8));
    if (line.rfind("user ", 0) == 0) f.users.push_back(line.substr(5));
    if (line.rfind("totals ", 0) == 0) f.totals = line.substr(7);
  }
  return f;
}

// Runs both forms (with `extra` arguments), each must change nothing and end
// with expected_exit; returns the facts they agree on.
inline FACTS check_both(const CHECK_BBS& bbs, int expected_exit,
                        const std::vector<std::string>& extra = {}) {
  const auto before = safe_tree(bbs.root);
  std::vector<std::string> text_args = {"--check"}, json_args = {"--check", "--json"};
  text_args.insert(text_args.end(), extra.begin(), extra.end());
  json_args.insert(json_args.end(), extra.begin(), extra.end());
  RUN_RESULT text = bbs.check(text_args);
  RUN_RESULT json = bbs.check(json_args);
  EXPECT_EQ(text.exit_code, expected_exit) << text.out << text.err;
  EXPECT_EQ(json.exit_code, expected_exit) << json.out << json.err;
  EXPECT_EQ(safe_tree(bbs.root), before) << "--check changed the tree";
  EXPECT_EQ(text.err, "") << "the look says what it finds in its report";
  FACTS from_text = facts_of_text(text.out);
  std::string error;
  FACTS from_json = facts_of_json(json.out, error);
  EXPECT_EQ(error, "") << json.out;
  expect_schema_valid(json.out);
  EXPECT_EQ(from_json.would_run, from_text.would_run);
  EXPECT_EQ(from_json.problems, from_text.problems) << text.out;
  EXPECT_EQ(from_json.warnings, from_text.warnings) << text.out;
  EXPECT_EQ(from_json.users, from_text.users);
  EXPECT_EQ(from_json.totals, from_text.totals);
  if (std::find(extra.begin(), extra.end(), "--strict") == extra.end()) {
    EXPECT_EQ(from_text.would_run, expected_exit == 0) << text.out;
  }
  return from_text;
}
