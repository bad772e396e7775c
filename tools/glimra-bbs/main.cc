// glimra-bbs: the sample BBS and the read-only views of a BBS's files.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbs_place.h"
#include "help_texts.h"
#include "init_bbs.h"
#include "sample_people.h"
#include "tool_errors.h"
#include "views.h"

namespace {

struct COMMAND {
  const char* name;
  const char* help;
};
const COMMAND commands[] = {
    {"init", init_help},
    {"users", users_help},
    {"conferences", conferences_help},
    {"messages", messages_help},
};

const COMMAND* find_command(const char* name) {
  for (const COMMAND& command : commands)
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

bool is_help(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

int usage_error(const char* command, const char* text) {
  tool_fail("%s (see glimra-bbs %s --help)", text, command);
  return TOOL_FAILED;
}

// A whole decimal number in [low, high].
bool parse_number(const char* text, long long low, long long high, long long& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (*end != '\0' || errno != 0 || v < low || v > high) return false;
  value = v;
  return true;
}

int run_init(int argc, char** argv) {
  INIT_OPTIONS options;
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    long long value = 0;
    if (std::strcmp(arg, "--users") == 0) {
      if (!parse_number(next, 1, SAMPLE_MAX_USERS, value))
        return usage_error("init", "--users takes a number from 1 to 32767");
      options.users = int(value);
      ++i;
    } else if (std::strcmp(arg, "--conferences") == 0) {
      if (!parse_number(next, 1, INIT_MAX_CONFERENCES, value))
        return usage_error("init", "--conferences takes a number from 1 to 255");
      options.conferences = int(value);
      ++i;
    } else if (std::strcmp(arg, "--seed") == 0) {
      if (!parse_number(next, 0, 0x7FFFFFFFFFFFFFFFll, value))
        return usage_error("init", "--seed takes a whole number from 0");
      options.seed = uint64_t(value);
      ++i;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      char text[200];
      std::snprintf(text, sizeof text, "unknown option \"%.100s\"", arg);
      return usage_error("init", text);
    } else if (options.host_dir == nullptr) {
      options.host_dir = arg;
    } else {
      return usage_error("init", "init takes one directory");
    }
  }
  if (options.host_dir == nullptr) return usage_error("init", "init needs a directory");
  return init_bbs(options);
}

}  // namespace

int main(int argc, char** argv) {
  install_tool_error_hook();
  if (argc < 2) {
    std::fputs(tool_help, stderr);
    return TOOL_FAILED;
  }
  const char* name = argv[1];
  if (is_help(name)) {
    std::fputs(tool_help, stdout);
    return 0;
  }
  if (std::strcmp(name, "help") == 0) {
    if (argc == 2) {
      std::fputs(tool_help, stdout);
      return 0;
    }
    const COMMAND* command = find_command(argv[2]);
    if (command == nullptr) return tool_fail("no command \"%s\" (see glimra-bbs --help)", argv[2]);
    std::fputs(command->help, stdout);
    return 0;
  }
  const COMMAND* command = find_command(name);
  if (command == nullptr) return tool_fail("no command \"%s\" (see glimra-bbs --help)", name);
  for (int i = 2; i < argc; ++i)
    if (is_help(argv[i])) {
      std::fputs(command->help, stdout);
      return 0;
    }

  start_drive_mapping();
  if (std::strcmp(name, "init") == 0) return run_init(argc, argv);
  const int wanted = std::strcmp(name, "messages") == 0 ? 4 : 3;
  if (argc != wanted) {
    char text[120];
    std::snprintf(text, sizeof text, "%s takes %s", name,
                  wanted == 4 ? "a directory and a conference number" : "one directory");
    return usage_error(name, text);
  }
  if (std::strcmp(name, "users") == 0) return view_users(argv[2]);
  if (std::strcmp(name, "conferences") == 0) return view_conferences(argv[2]);
  return view_messages(argv[2], argv[3]);
}
