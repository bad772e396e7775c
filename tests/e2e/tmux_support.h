// A real 80x25 terminal for the program: a tmux pane, and the screen it
// leaves read back as text and colours.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/support.h"

struct TERM_CELL {
  std::string glyph = " ";
  int fg = 7;  // PC colour numbers 0..15
  int bg = 0;
  bool blink = false;
};

using TERM_SCREEN = std::vector<std::vector<TERM_CELL>>;

inline constexpr int PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Reads tmux's capture-pane -p -e output: text with SGR sequences.
inline TERM_SCREEN parse_capture(const std::string& text) {
  TERM_SCREEN screen(25, std::vector<TERM_CELL>(80));
  TERM_CELL pen;
  bool bold = false;
  int row = 0, column = 0;
  for (size_t i = 0; i < text.size() && row < 25;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> codes;
        std::string body = text.substr(i + 2, end - i - 2);
        if (body.empty()) codes.push_back(0);
        size_t p = 0;
        while (p <= body.size()) {
          size_t q = body.find(';', p);
          if (q == std::string::npos) q = body.size();
          codes.push_back(q > p ? std::stoi(body.substr(p, q - p)) : 0);
          p = q + 1;
        }
        for (size_t k = 0; k < codes.size(); ++k) {
          int code = codes[k];
          if (code == 0) { pen = TERM_CELL(); bold = false; }
          else if (code == 1) bold = true;
          else if (code == 22) bold = false;
          else if (code == 5) pen.blink = true;
          else if (code == 25) pen.blink = false;
          else if (code >= 30 && code <= 37) pen.fg = PC_OF_ANSI[code - 30];
          else if (code >= 90 && code <= 97) pen.fg = PC_OF_ANSI[code - 90] + 8;
          else if (code >= 40 && code <= 47) pen.bg = PC_OF_ANSI[code - 40];
          else if (code == 39) pen.fg = 7;
          else if (code == 49) pen.bg = 0;
          else if ((code == 38 || code == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
            int n = codes[k + 2];
            int pc = n < 8 ? PC_OF_ANSI[n] : n < 16 ? PC_OF_ANSI[n - 8] + 8 : 7;
            (code == 38 ? pen.fg : pen.bg) = pc;
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (column < 80) {
      TERM_CELL cell = pen;
      if (bold && cell.fg < 8) cell.fg += 8;
      cell.glyph = text.substr(i, length);
      screen[row][column] = cell;
    }
    ++column;
    i += length;
  }
  return screen;
}

inline std::string row_text(const TERM_SCREEN& screen, int row, int column, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += screen[row - 1][column - 1 + i].glyph;
  return s;
}

inline const TERM_CELL& cell(const TERM_SCREEN& screen, int column, int row) {
  return screen[row - 1][column - 1];
}

struct TMUX {
  TEMP_DIR dir;
  std::string socket = "glimra-test-" + std::to_string(getpid());
  std::string status_file = dir / "status";
  std::map<std::string, std::string> env{
      {"TMUX_TMPDIR", dir.path}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"}, {"HOME", dir.path}};

  RUN_RESULT tmux(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/usr/bin/tmux", "-u", "-L", socket, "-f", dir / "tmux.conf"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, dir.path, env, 30);
  }
  TMUX() { write_file(dir / "tmux.conf", "set -g remain-on-exit on\nset -g status off\n"); }
  ~TMUX() { tmux({"kill-server"}); }

  // Starts the command in an 80x25 pane. The pane stays alive after the
  // command (a shell waits behind it), so tmux writes nothing of its own
  // over the screen it leaves. The shell catches (not ignores) the stop
  // signals, so a Ctrl-C in the pane stops the command and not the script.
  // With record, the bytes the command writes to the pane are kept as they
  // were sent (raw()), before tmux reads them.
  bool start(const std::string& command, int columns = 80, int rows = 25, bool record = false) {
    const std::string go = dir / "go";
    write_file(dir / "run.sh", "trap : INT TERM HUP\n" +
                                   (record ? "while [ ! -e '" + go + "' ]; do sleep 0.05; done\n"
                                           : std::string()) +
                                   command + "\necho $? > '" + status_file +
                                   "'\nexec sleep 600\n");
    // The server must not hold our output pipes open (run_program leaves
    // their write ends open above 2 as well): it starts with none of them.
    RUN_RESULT started = run_program(
        {"/bin/sh", "-c",
         "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; exec /usr/bin/tmux -u -L " + socket + " -f '" + dir / "tmux.conf" +
             "' new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
             " -s glimra 'sh " + dir / "run.sh" + "' </dev/null >/dev/null 2>&1"},
        dir.path, env, 30);
    if (started.exit_code != 0) {
      ADD_FAILURE() << "tmux did not start";
      return false;
    }
    if (!record) return true;
    if (tmux({"pipe-pane", "-o", "-t", "glimra", "cat > '" + dir / "raw" + "'"}).exit_code != 0) {
      ADD_FAILURE() << "tmux cannot record the pane";
      return false;
    }
    write_file(go, "");
    return true;
  }

  // What the command wrote to the pane so far, when started with record.
  std::string raw() { return read_file(dir / "raw"); }

  // The window resized while the command runs, as a sysop drags it.
  bool resize(int columns, int rows) {
    return tmux({"resize-window", "-t", "glimra", "-x", std::to_string(columns), "-y",
                 std::to_string(rows)})
               .exit_code == 0;
  }

  // Waits (at most a minute) for the command to end; the screen it left and
  // its exit status.
  bool wait_for_end(std::string& capture, int& exit_status) {
    for (int attempt = 0; attempt < 1200; ++attempt) {
      std::string status = read_file(status_file);
      if (!status.empty() && status.back() == '\n') {
        exit_status = std::stoi(status);
        capture = tmux({"capture-pane", "-p", "-e", "-N", "-t", "glimra"}).out;
        return true;
      }
      usleep(50 * 1000);
    }
    ADD_FAILURE() << "glimra did not end in the terminal";
    return false;
  }

  // The pane as it stands now, while the command runs.
  std::string capture() { return tmux({"capture-pane", "-p", "-e", "-N", "-t", "glimra"}).out; }

  bool run(const std::string& command, std::string& capture, int& exit_status, int columns = 80,
           int rows = 25, bool record = false) {
    return start(command, columns, rows, record) && wait_for_end(capture, exit_status);
  }

  // The process the pane's shell runs now (its one child), or -1.
  int command_pid() {
    const std::string shell = tmux({"display-message", "-p", "-t", "glimra", "#{pane_pid}"}).out;
    if (shell.empty()) return -1;
    const int pid = std::stoi(shell);
    const std::string children =
        read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    return children.empty() ? -1 : std::stoi(children);
  }
};
