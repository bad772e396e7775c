// Running the Windows build's programs under wine: one prefix for a test
// program, host paths as wine's drive Z: shows them, and the date given by
// GLIMRA_TEST_DATE (the Windows test build's clock), as libfaketime gives it
// to the Linux build.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"

namespace wine {

inline const char* const WINE = "/usr/bin/wine";
inline const char* const WINESERVER = "/usr/bin/wineserver";

inline std::string windows_bin(const char* name) { return std::string(GLIMRA_WINDOWS_BUILD_DIR) + "/" + name; }

// A host path as the Windows program names it.
inline std::string z_path(const std::string& host) {
  std::string out = "Z:" + host;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// What a Windows program writes to a file or pipe ends each line in CR LF;
// true when every line of `text` does (and when it is empty).
inline bool every_line_crlf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return text.empty() || text.back() == '\n';
}

// The text with its CR LF line ends as the Linux build's LF.
inline std::string crlf_to_lf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

// Why the wine tests cannot run here, or "".
inline std::string missing_tools() {
  for (const char* tool : {WINE, WINESERVER})
    if (!file_present(tool)) return std::string(tool) + " is not installed (Debian packages wine, wine64)";
  for (const char* program : {"glimra.exe", "glimra-bbs.exe"})
    if (!file_present(windows_bin(program)))
      return windows_bin(program) + " is not built (make windows-test; needs g++-mingw-w64-x86-64)";
  return "";
}

// One prefix for all cases of a program: its first start takes seconds.
class WINE_PREFIX {
 public:
  std::string failure;
  TEMP_DIR home;

  WINE_PREFIX() {
    // On a busy machine wineboot now and then gives up half-way ("could not
    // load kernel32.dll"): the prefix is made again from nothing, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
      RUN_RESULT boot = run_program({WINE, "wineboot", "--init"}, home.path, env(), 300);
      if (boot.exit_code == 0) {
        // A server, and its services, that stay until the suite ends: by
        // default they quit a few seconds after the last program, and a
        // program started just then can end at once with nothing said.
        // Both are started away from any pipe, since what a program starts
        // keeps that program's output open for as long as it lives.
        (void)run_program({WINESERVER, "-k"}, home.path, env(), 60);
        (void)run_program({WINESERVER, "-w"}, home.path, env(), 60);
        for (const std::string& start : {std::string(WINESERVER) + " -p", std::string(WINE) + " wineboot"}) {
          RUN_RESULT r = run_program({"/bin/sh", "-c", "exec " + start + " </dev/null >/dev/null 2>&1"},
                                     home.path, env(), 300);
          if (r.exit_code != 0) {
            failure = start + ": exit " + std::to_string(r.exit_code);
            return;
          }
        }
        failure.clear();
        return;
      }
      failure = "wineboot --init: exit " + std::to_string(boot.exit_code) + ": " + boot.err;
      (void)run_program({WINESERVER, "-k"}, home.path, env(), 60);
      (void)run_program({WINESERVER, "-w"}, home.path, env(), 60);
      std::error_code ignored;
      std::filesystem::remove_all(home.path + "/prefix", ignored);
    }
  }
  ~WINE_PREFIX() {
    (void)run_program({WINESERVER, "-k"}, home.path, env(), 60);
    (void)run_program({WINESERVER, "-w"}, home.path, env(), 60);
  }
  std::map<std::string, std::string> env() const {
    return {{"HOME", home.path},
            {"WINEPREFIX", home.path + "/prefix"},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}};  // no offer to fetch Mono or Gecko
  }
};

// A suite of cases that share one prefix, made before the first case; each
// case skips when the tools are missing, and fails when the prefix is.
class WINE_SUITE : public ::testing::Test {
 protected:
  static inline WINE_PREFIX* prefix = nullptr;
  static inline std::string missing;
  static void SetUpTestSuite() {
    missing = missing_tools();
    if (missing.empty()) prefix = new WINE_PREFIX;
  }
  static void TearDownTestSuite() {
    delete prefix;
    prefix = nullptr;
  }
  void SetUp() override {
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(prefix->failure, "");
  }
};

// glimra.exe in `cwd` with drive C: at `drive_c` (host paths), at `date`.
inline RUN_RESULT run_windows_glimra(const WINE_PREFIX& prefix, const std::string& drive_c,
                                     const std::string& cwd, const char* date,
                                     const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> argv = {WINE, windows_bin("glimra.exe")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> env = prefix.env();
  env["GLIMRA_DRIVE_C"] = z_path(drive_c);
  env["GLIMRA_PAUSE_SCALE"] = "0";
  env["GLIMRA_TEST_DATE"] = date;
  return run_program(argv, cwd, env, 300);
}

}  // namespace wine
