// The message-conference file MWORK\MCONF.DAT: the check of the configured
// conference, and the drawing of each new message's number.
#pragma once

#include <cstdint>

// Ends the run through error_hook unless 1 <= conference <= conference_count.
// True when the conference is valid (false only if the hook returns).
bool check_conference(int16_t conference);

// Advances the conference's last_message_number by `count` under one record
// lock, so two programs posting at once never draw the same number, and
// keeps that lock (and the file open) until release_message_number: the
// messages' headers must be appended before anyone draws the next number, or
// the header file would no longer rise in message numbers. The counter is on
// the disk before this returns; `first` is the first of the numbers drawn
// (they follow it modulo 2^32). False only if error_hook returned.
[[nodiscard]] bool take_message_numbers(int16_t conference, int32_t count, int32_t& first);
void release_message_number();
