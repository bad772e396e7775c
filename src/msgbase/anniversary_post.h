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

// The counts a posting makes after its header, in their order; a count that
// fails leaves itself and every one after it unmade (the step has ended).
enum POST_COUNT : unsigned {
  COUNT_POSTED = 1,   // the sender's messages_posted (USERS.DAT)
  COUNT_WAITING = 2,  // the recipient's messages_waiting (USERS.SPM)
  COUNT_TOTAL = 4,    // the BBS's messages_posted (SYSDAT1.DAT record 1)
};
constexpr unsigned ALL_COUNTS = COUNT_POSTED | COUNT_WAITING | COUNT_TOTAL;

// What a posting left undone, for the line that says so.
struct POST_COUNTS {
  unsigned left = 0;      // POST_COUNT bits not made
  int16_t sender = -1;    // user numbers as the indexes gave them (-1: not known)
  int16_t recipient = -1;
  int32_t spm_record = 0; // the recipient's USERS.SPM record (0: not known)
};

// Text, conference counter, header, then the sender's, recipient's and
// BBS-wide counters, each an update of its record (SYSDAT1.DAT's record 1 is
// read afresh). Names are cut to 60 characters. The caller counts
// messages_sent. With counts_unfinished, `counts` (when given) says which.
POST_RESULT post_anniversary_message(const POSTING& posting, POST_COUNTS* counts = nullptr);
// The BBS's message count in SYSDAT1.DAT, record 1 read afresh and held.
void count_bbs_message();
// Puts the counts the postings made (USERS.DAT, USERS.SPM, SYSDAT1.DAT) on
// the disk, after the pass and before the month is called done: a power cut
// after that loses none. A sync the disk refuses ends the run through
// error_hook.
void sync_counts();
// The sender's messages_posted and the recipient's messages_waiting in the
// conference; a name no index knows, or a record beyond its file, is skipped.
// `counts` (when given) gets the user numbers, and the bits of the counts
// that failed.
void count_posted_message(const char* from_name, const char* to_name, int16_t conference,
                          POST_COUNTS* counts = nullptr);
