// The message-conference file MWORK\MCONF.DAT: the check of the configured
// conference, and the drawing of each new message's number.
#pragma once

#include <cstdint>

// Ends the run through error_hook unless 1 <= conference <= conference_count.
// True when the conference is valid (false only if the hook returns).
bool check_conference(int16_t conference);

// Advances the conference's last_message_number under one record lock, so two
// programs posting at once never draw the same number. On return
// mconf_file.file.record holds the record as written; false only if
// error_hook returned.
bool take_message_number(int16_t conference, int32_t& number);
