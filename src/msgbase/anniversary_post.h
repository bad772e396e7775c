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
  // Called once the header is in, before the first count: the run's journal
  // marks there (synced) that the counts were begun, so none is made twice.
  void (*before_counts)() = nullptr;
};

// How far a posting came when error_hook returned (hold_fatal_errors):
// no header means no message, and what went before it (a text no header
// points at, a number no header carries) is invisible to the BBS.
enum class POST_RESULT {
  posted,
  no_message,       // stopped before its header was in
  counts_unfinished,  // the header is in; a counter after it failed
};

// Text, conference counter, header, then the sender's, recipient's and
// BBS-wide counters, each record held locked from its read to its write
// (SYSDAT1.DAT's record 1 is read afresh). Names are cut to 60 characters.
// The caller counts messages_sent.
POST_RESULT post_anniversary_message(const POSTING& posting);
// The BBS's message count in SYSDAT1.DAT, record 1 read afresh and held.
void count_bbs_message();
// The sender's messages_posted and the recipient's messages_waiting in the
// conference; a name no index knows, or a record beyond its file, is skipped.
void count_posted_message(const char* from_name, const char* to_name, int16_t conference);
