// What glimra-bbs and each of its commands say to --help.
#pragma once

extern const char* const tool_help;
extern const char* const init_help;
extern const char* const users_help;
extern const char* const conferences_help;
extern const char* const messages_help;
