// The posting of one anniversary message, with the BBS's bookkeeping: the
// text and header into the conference's message files (msgbase/message_files.h),
// then the counters of the conference, the users and the BBS.
#pragma once

#include <cstdint>

#include "bbsdata/message_records.h"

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

// The most postings whose syncs are made together: each step of theirs (the
// texts, the numbers, the headers, the journal's marks, the counts) is made
// for all of them, then synced once. The conference's counter stays locked
// from its sync through the batch's header write and its one sync:
// two syncs' time: about 2 ms on a disk with its own cache (measured under
// strace, 1.4 to 2.0 ms a batch), a few tens of milliseconds on one without.
constexpr int POSTINGS_PER_SYNC = 32;

// Up to POSTINGS_PER_SYNC messages into one conference from one sender,
// and how far they came.
struct POST_BATCH {
  const char* from_name = "";  // the tidied sysop name
  const char* subject = "";
  int16_t conference = 0;
  bool private_flag = false;
  // Called once every header is on the disk, before the first count: the
  // run's journal marks (synced) that these counts were begun.
  void (*before_counts)() = nullptr;
  int count = 0;
  // The users' names as stored.
  char to_names[POSTINGS_PER_SYNC][sizeof MHDRDATA::to_name];

  // Set by post_messages.
  int headers = 0;            // postings [0, headers) have their header in
  bool counts_begun = false;  // before_counts went through
  int counted = 0;            // postings [0, counted) have all their counts
  POST_COUNTS counts;         // what posting `counted` left, when it failed
};

// Posts the batch: the texts, each appended with the end locked, then one
// sync; under the counter's lock all the numbers at once, the counter's
// sync, the headers in number order in one write, one sync; before_counts;
// the counts of each posting (their records are synced by sync_counts). A
// text that fails ends its posting and those after it, while the ones before
// go on; the headers go in all or none: postings [headers, count) have no
// message. With no_message no header
// is in; with posted every posting of [0, headers) is counted; with
// counts_unfinished `counts_begun`, `counted` and `counts` say how far the
// counts came.
POST_RESULT post_messages(POST_BATCH& batch);
// One message: a batch of one.
POST_RESULT post_anniversary_message(const POSTING& posting, POST_COUNTS* counts = nullptr);
// One message's counts, in their order: the sender's and recipient's
// (count_posted_message), then the BBS's (count_bbs_message). False when one
// failed; `counts` then says which were left (the BBS's total always with
// them). Names as the header stores them.
bool count_message(const char* from_name, const char* to_name, int16_t conference,
                   POST_COUNTS& counts);
// The BBS's message count in SYSDAT1.DAT, record 1 read afresh and held.
void count_bbs_message();
// Puts the counts the postings made (USERS.DAT, USERS.SPM, SYSDAT1.DAT), and
// the raises, on the disk: after each batch, so that a power cut loses at
// most the counts of the batch under way. A sync the disk refuses ends the
// run through error_hook.
void sync_counts();
// The sender's messages_posted and the recipient's messages_waiting in the
// conference; a name no index knows, or a record beyond its file, is skipped.
// `counts` (when given) gets the user numbers, and the bits of the counts
// that failed.
void count_posted_message(const char* from_name, const char* to_name, int16_t conference,
                          POST_COUNTS* counts = nullptr);
