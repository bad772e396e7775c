// glimra-bbs: the sample BBS and the read-only views of a BBS's files.

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbs_place.h"
#include "help_texts.h"
#include "init_bbs.h"
#include "mapped_dir.h"
#include "platform/exit_codes.h"
#include "sample_people.h"
#include "tool_errors.h"
#include "view_conferences.h"
#include "view_messages.h"
#include "view_users.h"

namespace {

enum class COMMAND_ID { init, users, conferences, messages };

struct COMMAND {
  const char* name;
  COMMAND_ID id;
  const char* help;
  int operands;  // DIR, and CONFERENCE for messages
  const char* operand_text;
};
const COMMAND commands[] = {
    {"init", COMMAND_ID::init, init_help, 1, "init takes one directory"},
    {"users", COMMAND_ID::users, users_help, 1, "users takes one directory"},
    {"conferences", COMMAND_ID::conferences, conferences_help, 1,
     "conferences takes one directory"},
    {"messages", COMMAND_ID::messages, messages_help, 2,
     "messages takes a directory and a conference number"},
};

const COMMAND* find_command(const char* name) {
  for (const COMMAND& command : commands)
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

// Long options have ids from 256, apart from the short options' letters, so
// a mistake tells which form was used (getopt_long gives the letter in
// optopt for a short one, the id for a long one misused, 0 for an unknown).
enum OPTION_ID : int {
  OPTION_HELP = 256,
  OPTION_VERSION,
  OPTION_USERS,
  OPTION_CONFERENCES,
  OPTION_SEED,
};

const option tool_options[] = {
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};
const option view_options[] = {
    {"help", no_argument, nullptr, OPTION_HELP},
    {nullptr, 0, nullptr, 0},
};
const option init_options[] = {
    {"help", no_argument, nullptr, OPTION_HELP},
    {"users", required_argument, nullptr, OPTION_USERS},
    {"conferences", required_argument, nullptr, OPTION_CONFERENCES},
    {"seed", required_argument, nullptr, OPTION_SEED},
    {nullptr, 0, nullptr, 0},
};

// What an option's value must be, said when it is missing or wrong.
const char* value_text(int id) {
  switch (id) {
    case OPTION_USERS: return "--users takes a number from 1 to 32767";
    case OPTION_CONFERENCES: return "--conferences takes a number from 1 to 255";
    case OPTION_SEED: return "--seed takes a whole number from 0";
  }
  return nullptr;
}

int usage_error(const char* command, const char* format, const char* detail = "") {
  char text[300];
  std::snprintf(text, sizeof text, format, detail);
  if (command == nullptr) {
    tool_fail("%s (see glimra-bbs --help)", text);
  } else {
    tool_fail("%s (see glimra-bbs %s --help)", text, command);
  }
  return EXIT_USAGE;
}

// The mistake getopt_long met, in the user's words.
int option_mistake(const char* command, char** argv, bool missing_value) {
  if (optopt > 0 && optopt < 256) {
    const char letter[] = {'-', char(optopt), '\0'};
    return usage_error(command, "unknown option \"%s\"", letter);
  }
  if (const char* wanted = value_text(optopt)) return usage_error(command, "%s", wanted);
  // getopt_long has stepped past the long option's word.
  const char* format = missing_value ? "\"%.100s\" needs a value"
                       : optopt != 0 ? "\"%.100s\" takes no value"
                                     : "unknown option \"%.100s\"";
  return usage_error(command, format, argv[optind - 1]);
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

// Standard output written whole, or the run fails: a listing cut short by a
// full disk must not look complete.
int output_flushed(int code) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  tool_fail("cannot write to standard output: %s", std::strerror(errno));
  return code == EXIT_DONE ? TOOL_FAILED : code;
}

int print_help(const char* text) {
  std::fputs(text, stdout);
  return output_flushed(EXIT_DONE);
}

// The command's options and operands; argv[0] is the command's name.
int run_command(const COMMAND& command, int argc, char** argv) {
  const option* options = command.id == COMMAND_ID::init ? init_options : view_options;
  INIT_OPTIONS init;
  optind = 0;  // 0, not 1: glibc then forgets the last parse's order and place
  for (;;) {
    int id = getopt_long(argc, argv, ":h", options, nullptr);
    if (id == -1) break;
    long long value = 0;
    switch (id) {
      case 'h':
      case OPTION_HELP:
        return print_help(command.help);
      case OPTION_USERS:
        if (!parse_number(optarg, 1, SAMPLE_MAX_USERS, value))
          return usage_error(command.name, "%s", value_text(id));
        init.users = int(value);
        break;
      case OPTION_CONFERENCES:
        if (!parse_number(optarg, 1, INIT_MAX_CONFERENCES, value))
          return usage_error(command.name, "%s", value_text(id));
        init.conferences = int(value);
        break;
      case OPTION_SEED:
        if (!parse_number(optarg, 0, 0x7FFFFFFFFFFFFFFFll, value))
          return usage_error(command.name, "%s", value_text(id));
        init.seed = uint64_t(value);
        break;
      default:  // '?' or ':'
        return option_mistake(command.name, argv, id == ':');
    }
  }
  const int operands = argc - optind;
  if (operands == 0 && command.id == COMMAND_ID::init)
    return usage_error(command.name, "init needs a directory");
  if (operands != command.operands) return usage_error(command.name, "%s", command.operand_text);

  char** operand = argv + optind;
  if (command.id == COMMAND_ID::init && !make_mapped_dir(operand[0])) return TOOL_FAILED;
  if (!start_drive_mapping()) return TOOL_FAILED;
  switch (command.id) {
    case COMMAND_ID::init:
      init.host_dir = operand[0];
      return output_flushed(init_bbs(init));
    case COMMAND_ID::users: return output_flushed(view_users(operand[0]));
    case COMMAND_ID::conferences: return output_flushed(view_conferences(operand[0]));
    case COMMAND_ID::messages: return output_flushed(view_messages(operand[0], operand[1]));
  }
  return TOOL_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  install_tool_error_hook();
  opterr = 0;  // its messages would not be ours
  // Options before the command are the tool's own; "+" stops at the command.
  for (;;) {
    int id = getopt_long(argc, argv, "+:h", tool_options, nullptr);
    if (id == -1) break;
    if (id == 'h' || id == OPTION_HELP) return print_help(tool_help);
    if (id == OPTION_VERSION) {
      std::fputs("glimra-bbs v. " GLIMRA_VERSION "\n", stdout);
      return output_flushed(EXIT_DONE);
    }
    return option_mistake(nullptr, argv, id == ':');
  }
  if (optind >= argc) {
    std::fputs(tool_help, stderr);
    return EXIT_USAGE;
  }
  const char* name = argv[optind];
  if (std::strcmp(name, "help") == 0) {
    if (optind + 1 >= argc) return print_help(tool_help);
    const COMMAND* command = find_command(argv[optind + 1]);
    if (command == nullptr) return usage_error(nullptr, "no command \"%.100s\"", argv[optind + 1]);
    return print_help(command->help);
  }
  const COMMAND* command = find_command(name);
  if (command == nullptr) return usage_error(nullptr, "no command \"%.100s\"", name);
  return run_command(*command, argc - optind, argv + optind);
}
