// The posting of one anniversary message, with the BBS's bookkeeping: the
// text and header into the conference's message files (msgbase/message_files.h),
// then the counters of the conference, the users and the BBS.
#pragma once

#include <cstdint>

struct POSTING {
  const char* from_name;  // the tidied sysop name
  const char* to_name;    // the user's name as stored
  const char* subject;
  int16_t conference;
  bool private_flag;
};

// Text, conference counter, header, then the sender's, recipient's and
// BBS-wide counters, each record held locked from its read to its write
// (SYSDAT1.DAT's record 1 is read afresh). Names are cut to 60 characters.
// The caller counts messages_sent.
void post_anniversary_message(const POSTING& posting);
// The sender's messages_posted and the recipient's messages_waiting in the
// conference; a name no index knows, or a record beyond its file, is skipped.
void count_posted_message(const char* from_name, const char* to_name, int16_t conference);
