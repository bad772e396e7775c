/*
 * Turns a filled CHECK_REPORT into the answer of the check: check_text gives indented text,
 * check_json gives one JSON object, and check_passed gives the pass or fail. All three only read
 * the report, so they can be called in any order and keep nothing between calls. The text leaves
 * out most sections that were not looked at and names them near the end with the reason, while the
 * JSON keeps its top-level keys and puts null or an empty list where nothing is known. Text is
 * converted by where it came from: BBS strings go through cp437_to_utf8, host paths through
 * host_text, and the finished UTF-8 then goes to line or json_string.
 */
#include "app/check_output.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace {

// Host paths are the host's bytes: valid UTF-8 is kept, anything else becomes
// U+FFFD, so the output is always valid UTF-8.
std::string host_text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3,
    // 0xF0 gives 4. A continuation byte (0x80 to 0xBF) or 0xF8 and up cannot lead, so it gets 0
    // and is replaced below.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length is tested against the end before the loop reads on; a path ending in a lone 0xE2
    // fails here, and text[i + k] is not read past the string.
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // A file name may hold a newline or an escape character; as '?' it can neither break a report
    // row nor reach the terminal as a control code.
    if (valid && length == 1 && (c < 0x20 || c == 0x7f)) {
      out += '?';
    } else if (valid) {
      out.append(text, i, length);
    } else {
      // Only the one bad byte is dropped and the scan resumes at the next. For the bytes 0xE9 't'
      // 'e', 't' is no continuation byte, so the result is U+FFFD followed by "te"; stepping by
      // the assumed length of 3 would swallow both letters.
      out += "\xEF\xBF\xBD";
      length = 1;
    }
    i += length;
  }
  return out;
}

// Gives the readable name used in the "not looked at" lines; the headings in check_text are
// written out there separately. A key that is not in the table comes back as it is, so a new
// section still shows up, under its raw key.
std::string section_title(const std::string& section) {
  static const char* const titles[][2] = {
      {"marker", "run marker"},         {"settings", "settings"},
      {"message_text", "message text"}, {"directories", "directories"},
      {"conference", "conference"},     {"reports", "reports"},
      {"data_files", "data files"},     {"access", "write access"},
      {"locks", "record locks"},        {"users", "users who would be selected"}};
  for (const auto& t : titles)
    if (section == t[0]) return t[1];
  return section;
}

// The two halves have different encodings, so each is converted on its own before they are joined.
// An empty host means that the DOS path was not matched to a host path, which the text says rather
// than ending in a bare "=".
std::string place_text(const CHECK_PLACE& place) {
  std::string text = cp437_to_utf8(place.dos);
  text += place.host.empty() ? " (no host path)" : " = " + host_text(place.host);
  return text;
}

void line(std::string& out, const std::string& text) {
  out += "  ";
  out += text;
  out += '\n';
}

void heading(std::string& out, const char* title) {
  out += '\n';
  out += title;
  out += '\n';
}

// Appended rather than `"\"" + text + "\""`: g++ 12 at -O3 takes that
// insert at the front for an overlapping copy (-Wrestrict).
std::string quoted(const std::string& cp437) {
  std::string out(1, '"');
  out += cp437_to_utf8(cp437);
  out += '"';
  return out;
}

// Only exactly 1 takes the singular, so 0 reads "0 lines". The caller passes both whole phrases,
// which lets the verb change too, as in "line is" and "lines are".
std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// --- JSON ---

std::string json_string(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// bbs and host differ in the encoding they expect, and swapping them garbles names. Byte 0x82 is
// an accented e in code page 437 and bbs converts it, but host_text sees a stray continuation byte
// and yields U+FFFD.
std::string bbs(const std::string& cp437) { return json_string(cp437_to_utf8(cp437)); }
// An empty host path becomes the JSON word null, not an empty string, so a reader can tell "no
// host path" without comparing text.
std::string host(const std::string& text) {
  return text.empty() ? "null" : json_string(host_text(text));
}
std::string flag(bool value) { return value ? "true" : "false"; }
std::string number(long long value) { return std::to_string(value); }

// Fields in the order given: {"key": value, ...}.
struct JSON_OBJECT {
  std::string text = "{";
  // The key is quoted here but the value is inserted verbatim, so it must already be JSON: the
  // result of json_string, number, flag, json_list or done, or the bare word null. Passing raw
  // text would break the document. Repeated keys are not detected.
  JSON_OBJECT& add(const char* key, const std::string& value) {
    // The text starts as "{", so a size above 1 means a field is already there and a comma is due.
    if (text.size() > 1) text += ", ";
    text += json_string(key) + ": " + value;
    return *this;
  }
  // Returns a closed copy and leaves the object open. Since it returns by value, a chain begun on
  // a temporary JSON_OBJECT() is fine: the string outlives the temporary.
  std::string done() const { return text + "}"; }
};

// The callback must return finished JSON for one item, as JSON_OBJECT::add expects of its values.
// An empty vector gives "[]", not null.
template <typename T, typename F>
std::string json_list(const std::vector<T>& items, F each) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += each(items[i]);
  }
  return text + "]";
}

// The DOS path decides whether there is a place at all: without it the whole value is null, while
// a DOS path without a host path gives an object whose host is null.
std::string json_place(const CHECK_PLACE& place) {
  if (place.dos.empty()) return "null";
  return JSON_OBJECT().add("dos", bbs(place.dos)).add("host", host(place.host)).done();
}

}  // namespace

std::string cp437_to_utf8(const std::string& text) {
  std::string out;
  char bytes[4];
  // The buffer is filled for each character while the arguments are evaluated, before append
  // copies from it; the return value of cp437_shown is the number of bytes taken. One input byte
  // can become several, so the result may be longer than the text and column widths must not be
  // counted from it.
  for (unsigned char c : text) out.append(bytes, cp437_shown(c, true, bytes));
  return out;
}

// Strict turns warnings into a failure here and nowhere else. With one warning, no problem and
// strict set this is false, although check_json still says would_run true and check_text still
// says the run would go through.
bool check_passed(const CHECK_REPORT& r) {
  return r.problems.empty() && !(r.strict && !r.warnings.empty());
}

// Builds the text in the order of the start-up steps. The sections test looked_at before they
// print, because the fields of a step that was not made hold no finding; the month, the identity
// and the closing verdict are printed in any case.
std::string check_text(const CHECK_REPORT& r) {
  std::string out = "glimra --check: what this month's run would do (nothing was changed)\n";

  heading(out, "Month and run marker");
  // A month outside 1 to 12 stands for a clock that gave no date, so today is not printed then.
  // check_json makes the same test in its dated flag; keep the two alike.
  if (r.month >= 1 && r.month <= 12)
    line(out, "today " + r.today + ": month " + std::to_string(r.month) +
                  (r.month_name.empty() ? "" : " (" + r.month_name + ")"));
  else
    line(out, "today: the system clock gives no date");
  if (r.looked_at("marker")) {
    if (!r.marker_exists)
      line(out, "GLIMRA.DAT: not there; the run would create it");
    else
      line(out, "GLIMRA.DAT holds " + quoted(r.marker_holds) + " (month " +
                    std::to_string(r.marker_month) + ")");
    if (r.marker_exists && !r.marker_written.empty())
      line(out, "GLIMRA.DAT was written " + r.marker_written + ", " +
                    std::to_string(r.marker_months_ago) + " months ago: " +
                    (r.marker_recent ? "its month counts (within the last eleven months)"
                                     : "its month does not count (twelve months or more)"));
    // Printed whether or not the marker file exists, since the decision is taken from the report
    // and not worked out again from the lines above.
    line(out, r.marker_lets_run ? "the marker lets the run start"
                                : "the marker stops the run: this month was already processed");
  }

  // The journal has no section key of its own and follows "marker", here and in check_json.
  if (r.looked_at("marker")) {
    heading(out, "A run cut short (GLIMRA.JNL)");
    if (r.journal == "none") {
      line(out, "none: the run starts this month anew");
    } else if (r.journal == "begun") {
      line(out, "a month begun and cut short before its users were chosen: nothing was "
                "changed, and the run starts it anew");
    } else if (r.journal == "unreadable") {
      line(out, "it cannot be read: " + r.journal_why + "; the run would change nothing");
    } else {
      // Reached by every state other than the three named above, so a new journal state needs its
      // own branch or it will be described as an unfinished run. check_json tests for "unfinished"
      // by name.
      line(out, "the next start finishes the run of " + r.journal_run + " that stopped after " +
                    std::to_string(r.journal_finished) + " of " +
                    std::to_string(r.journal_users) + " users" +
                    (r.journal_earlier ? ", then runs this month" : ""));
      line(out, "for each user not known to be done it raises him where he is not raised, posts "
                "his message where none is found, and makes his counts where they were not "
                "begun; a user another program changed is left alone");
      for (const CHECK_USER& u : r.journal_to_do) {
        char row[160];
        std::snprintf(row, sizeof row, "  user %ld %s: level %d to %d", long(u.number),
                      u.name.c_str(), u.level, u.new_level);
        line(out, row);
      }
    }
  }

  if (r.looked_at("settings")) {
    heading(out, "Settings");
    line(out,
         "GLIMRA.CFG: " + place_text(r.settings_place) + (r.settings_found ? "" : ": not found"));
    for (const CHECK_SETTING& s : r.settings) {
      char label[64];
      if (s.line > 0)
        std::snprintf(label, sizeof label, "line %-3d %-18s", s.line, s.name);
      else
        std::snprintf(label, sizeof label, "(none)   %-18s", s.name);
      line(out, label + cp437_to_utf8(s.value) + (s.line > 0 ? "" : " (default)"));
    }
    for (const std::string& notice : r.notices) line(out, "notice: " + cp437_to_utf8(notice));
  }

  heading(out, "Identity");
  line(out, "sysop: " + quoted(r.sysop_name) + ", messages sent as " + quoted(r.sender_name));
  line(out, "BBS: " + quoted(r.bbs_name));
  // This test must come before the one on sysop_user: without a lookup, a negative number would be
  // read as the finding that the sysop is not a user. User number 0 counts as found.
  if (!r.sysop_looked_up)
    line(out,
         "whether the sysop is a user of the BBS: not known (the BBS's files were not reached)");
  else if (r.sysop_user >= 0)
    line(out, "the sysop is user " + std::to_string(r.sysop_user) + " of the BBS (" +
                  r.sysop_index + "): each message raises the sender's posted count");
  else
    line(out,
         "the sysop is not a user of the BBS (neither USERS.IDX nor ALIAS.IDX): the "
         "sender's posted count is never raised");

  if (r.looked_at("message_text")) {
    heading(out, "Message text");
    // Any status but "loaded" is itself the sentence to print, and the counts in body are then
    // left out.
    if (r.body_status != "loaded") {
      line(out, "GLIMRA.TXT: " + r.body_status);
    } else {
      line(out, "GLIMRA.TXT: " + plural(r.body.lines, "line", "lines") + ", " +
                    plural(static_cast<long long>(r.body.characters), "character", "characters") +
                    " as the message holds them" +
                    (r.body.converted ? ", converted from UTF-8" : ""));
      if (r.body.pieces > 0)
        line(out, plural(r.body.pieces, "line is", "lines are") +
                      " longer than 255 characters and taken in pieces");
      // The two limits are reported apart because both can apply to one text; the "nothing
      // dropped" line needs both flags clear.
      if (r.body.lines_dropped) line(out, "dropped: the lines after the 200th");
      if (r.body.size_dropped) line(out, "dropped: the lines that would pass 39,999 characters");
      if (!r.body.lines_dropped && !r.body.size_dropped) line(out, "nothing dropped by the limits");
    }
  }

  if (r.looked_at("directories")) {
    heading(out, "Directories");
    line(out, "start-up: " + place_text(r.start_up));
    if (!r.bbs_main.dos.empty())
      line(out, "BBS main: " + place_text(r.bbs_main) +
                    (r.bbs_reached ? " (TTPROT.EXE found)" : " (not reached)"));
    if (!r.data.dos.empty()) line(out, "data:     " + place_text(r.data));
  }

  // Needs both tests: the section may have been looked at without the conference number being
  // checked, and then valid and count would not be findings.
  if (r.looked_at("conference") && r.conference_checked) {
    heading(out, "Conference");
    std::string text =
        "conference " + std::to_string(r.conference) + ": " +
        (r.conference_valid ? "valid" : "not valid") + "; this BBS has " +
        (r.conference_count > 0 ? "conferences 1 to " + std::to_string(r.conference_count)
                                : std::string("no conferences"));
    line(out, text);
    if (r.conference_valid)
      line(out, plural(r.headers, "message", "messages") + " in it, the last numbered " +
                    std::to_string(r.last_message_number));
  }

  if (r.looked_at("reports")) {
    heading(out, "Reports");
    if (!r.plain_name.empty())
      line(out, "plain report " + r.plain_name + ": " + place_text(r.plain_place));
    // An empty name is the setting for no display report, which is not a failure. A name whose
    // place could not be worked out prints neither line here.
    if (r.display_name.empty()) {
      line(out, "display report: none (line 5 names no file)");
    } else if (!r.display_place.dos.empty()) {
      line(out,
           "display report " + cp437_to_utf8(r.display_name) + ": " + place_text(r.display_place));
      if (r.display_moved && !r.display_destination.dos.empty())
        line(out, "then moved to " + place_text(r.display_destination));
      else
        line(out, "it stays there (line 6 turns the move off)");
    }
  }

  if (r.looked_at("data_files")) {
    heading(out, "Data files");
    for (const CHECK_DATA_FILE& f : r.data_files)
      line(out, f.name + ": " + place_text(f.place) + ": " +
                    (f.exists ? plural(f.records, "record", "records") : "would be created"));
  }

  if (r.looked_at("access")) {
    heading(out, "Write access");
    line(out, "the run would run as " + r.running_user);
    for (const CHECK_ACCESS& a : r.access) {
      char mode[32] = "";
      // The mode is added only to a failing row, and only when an owner is known. It is printed in
      // octal, as chmod takes it: permission bits 0644 appear as ", mode 0644".
      if (!a.access.writable && !a.access.owner.empty())
        std::snprintf(mode, sizeof mode, ", mode %04o", a.access.mode);
      // stands may be null, and building a std::string from a null pointer is undefined, so it is
      // tested first.
      const std::string stands =
          a.access.stands != nullptr ? std::string(a.access.stands) + " stands there; " : "";
      // Creating a file or replacing it by rename depends on the rights of the directory that
      // holds it, not on the file's own. The owner is therefore called the directory's unless the
      // path exists and is opened in place.
      const char* owner = a.access.exists && !a.by_rename ? "owner " : "directory owner ";
      line(out, std::string(a.access.writable ? "ok     " : "FAILS  ") + place_text(a.place) +
                    ": " + a.what +
                    (a.access.exists || a.wants_directory ? "" : " (would be created)") +
                    (a.access.writable ? "" : " (" + stands + owner + a.access.owner + mode + ")"));
    }
  }

  if (r.looked_at("locks")) {
    heading(out, "Record locks");
    if (r.locks == "not probed")
      line(out, "not probed (no BBS data file was found)");
    else
      line(out, "record locks " +
                    std::string(r.locks == "work"          ? "work"
                                : r.locks == "unsupported" ? "do not work"
                                                           : "are not seen by a second opening") +
                    " on the file system of " + place_text(r.locks_probed) +
                    (r.locks_reason.empty() ? "" : ": " + r.locks_reason));
  }

  if (r.looked_at("users") && r.users_read) {
    heading(out, "Users who would be selected");
    for (const CHECK_USER& u : r.selected) {
      char row[64];
      // Only the number goes through the fixed buffer, right-aligned in six columns; the converted
      // name is appended after it and so is not cut to the buffer's size.
      std::snprintf(row, sizeof row, "%6d  ", static_cast<int>(u.number));
      line(out, row + cp437_to_utf8(u.name) + "  first call " + cp437_to_utf8(u.first_call_date) +
                    "  level " + std::to_string(u.level) + " -> " + std::to_string(u.new_level));
    }
    if (r.selected.empty()) line(out, "nobody");
    // Anniversaries and messages are both the size of selected, one message for each user, so the
    // two totals cannot disagree.
    line(out,
         "totals: " + plural(r.user_count, "user", "users") + ", last user number " +
             std::to_string(r.last_user) + ", " +
             plural(static_cast<long long>(r.selected.size()), "anniversary", "anniversaries") +
             ", " + plural(static_cast<long long>(r.selected.size()), "message", "messages"));
  }

  // What was not looked at, said once for each reason.
  std::vector<std::string> reasons;
  // Reasons are kept in the order they first appear, and each then gathers its sections. If
  // conference and users share a reason X, the result is the single line "not looked at:
  // conference, users who would be selected (X)".
  for (const CHECK_NOT_LOOKED& n : r.not_looked_at)
    if (std::find(reasons.begin(), reasons.end(), n.because) == reasons.end())
      reasons.push_back(n.because);
  for (const std::string& because : reasons) {
    std::string names;
    for (const CHECK_NOT_LOOKED& n : r.not_looked_at)
      if (n.because == because) names += (names.empty() ? "" : ", ") + section_title(n.section);
    out += "\nnot looked at: " + names + " (" + because + ")\n";
  }

  if (!r.warnings.empty()) {
    heading(out, "Warnings");
    for (const std::string& w : r.warnings) line(out, cp437_to_utf8(w));
  }

  out += '\n';
  // Problems alone decide the wording. Warnings are only counted in the sentence, and strict adds
  // the note that they fail the check; the exit code itself is not set here.
  if (r.problems.empty()) {
    if (r.warnings.empty()) {
      out += "The run would go through.\n";
    } else {
      out += "The run would go through, with " +
             plural(static_cast<long long>(r.warnings.size()), "warning", "warnings") + ".\n";
      if (r.strict) out += "  --strict: a warning fails the check (exit code 1)\n";
    }
  } else {
    out += "The run would not go through: " +
           plural(static_cast<long long>(r.problems.size()), "problem", "problems") + "\n";
    for (const CHECK_PROBLEM& p : r.problems)
      line(out, "[" + p.step + "] " + cp437_to_utf8(p.text));
  }
  return out;
}

std::string check_json(const CHECK_REPORT& r) {
  JSON_OBJECT top;
  // Added without quotes, so it is the JSON number 1.
  top.add("schema", "1");
  top.add("would_run", flag(r.problems.empty()));
  top.add("problems", json_list(r.problems, [](const CHECK_PROBLEM& p) {
            return JSON_OBJECT().add("step", json_string(p.step)).add("text", bbs(p.text)).done();
          }));
  top.add("warnings", json_list(r.warnings, [](const std::string& w) { return bbs(w); }));
  top.add("strict", flag(r.strict));
  // Holds the section keys as they are, not the titles of section_title, and leaves the reasons
  // out; those are given in check_text only.
  top.add("not_looked_at", json_list(r.not_looked_at, [](const CHECK_NOT_LOOKED& n) {
            return json_string(n.section);
          }));

  const bool dated = r.month >= 1 && r.month <= 12;
  top.add(
      "month",
      JSON_OBJECT()
          .add("today", dated ? json_string(r.today) : "null")
          .add("month", dated ? number(r.month) : "null")
          .add("name", r.month_name.empty() ? "null" : json_string(r.month_name))
          .add("marker", !r.looked_at("marker")
                             ? "null"
                             : JSON_OBJECT()
                                   .add("exists", flag(r.marker_exists))
                                   .add("holds", r.marker_exists ? bbs(r.marker_holds) : "null")
                                   .add("month", r.marker_exists ? number(r.marker_month) : "null")
                                   .add("lets_run", flag(r.marker_lets_run))
                                   .add("written", r.marker_written.empty()
                                                       ? "null"
                                                       : json_string(r.marker_written))
                                   .add("months_ago", r.marker_written.empty()
                                                          ? "null"
                                                          : number(r.marker_months_ago))
                                   .add("recent", flag(r.marker_recent))
                                   .done())
          .done());
  // The state says which of the other fields matter: why is filled only for "unreadable" and run
  // only for "unfinished". The counts and the list are written in every state.
  top.add("journal",
          !r.looked_at("marker")
              ? "null"
              : JSON_OBJECT()
                    .add("state", json_string(r.journal))
                    .add("why", r.journal == "unreadable" ? json_string(r.journal_why) : "null")
                    .add("run", r.journal == "unfinished" ? json_string(r.journal_run) : "null")
                    .add("earlier_month", flag(r.journal_earlier))
                    .add("users", number(r.journal_users))
                    .add("finished", number(r.journal_finished))
                    .add("to_do", json_list(r.journal_to_do,
                                            [](const CHECK_USER& u) {
                                              return JSON_OBJECT()
                                                  .add("number", number(u.number))
                                                  .add("name", bbs(u.name))
                                                  .add("level", number(u.level))
                                                  .add("new_level", number(u.new_level))
                                                  .done();
                                            }))
                    .done());

  // Tells a value read from the settings from one merely left in the report. It governs "found"
  // here and the conference number further down.
  const bool configured = r.looked_at("settings");
  top.add("settings",
          JSON_OBJECT()
              .add("file", json_place(r.settings_place))
              .add("found", configured ? flag(r.settings_found) : "null")
              .add("values", json_list(r.settings,
                                       [](const CHECK_SETTING& s) {
                                         return JSON_OBJECT()
                                             .add("number", number(s.number))
                                             .add("name", json_string(s.name))
                                             .add("line", s.line > 0 ? number(s.line) : "null")
                                             .add("value", bbs(s.value))
                                             .done();
                                       }))
              .add("notices", json_list(r.notices, [](const std::string& n) { return bbs(n); }))
              .done());

  // A null sysop_user has two meanings, not looked up and not a user of the BBS; looked_up tells
  // them apart.
  top.add(
      "identity",
      JSON_OBJECT()
          .add("sysop", bbs(r.sysop_name))
          .add("sender", bbs(r.sender_name))
          .add("bbs", bbs(r.bbs_name))
          .add("sysop_user", r.sysop_looked_up && r.sysop_user >= 0 ? number(r.sysop_user) : "null")
          .add("sysop_index", r.sysop_index.empty() ? "null" : json_string(r.sysop_index))
          .add("looked_up", flag(r.sysop_looked_up))
          .done());

  // Unlike most other sections, this one drops keys instead of setting them to null: unless the
  // status is "loaded", status is the only key. A reader must test it before asking for lines or
  // characters.
  JSON_OBJECT body;
  body.add("status", r.body_status.empty() ? "null" : json_string(r.body_status));
  if (r.body_status == "loaded") {
    body.add("lines", number(r.body.lines))
        .add("characters", number(static_cast<long long>(r.body.characters)))
        .add("long_lines", number(r.body.pieces))
        .add("lines_dropped", flag(r.body.lines_dropped))
        .add("size_dropped", flag(r.body.size_dropped))
        .add("converted_from_utf8", flag(r.body.converted))
        .add("empty", flag(r.body_empty))
        .add("characters_lost", number(r.body.lost.count));
  }
  top.add("message_text", body.done());

  top.add("directories",
          JSON_OBJECT()
              .add("start_up", json_place(r.start_up))
              .add("bbs_main", json_place(r.bbs_main))
              .add("bbs_reached", r.looked_at("directories") ? flag(r.bbs_reached) : "null")
              .add("data", json_place(r.data))
              .done());

  // The conference number comes from the settings, so it can be present while checked is false.
  // For the two message fields a negative value means not known and becomes null; 0 is a real
  // count, that of an empty conference.
  top.add("conference",
          JSON_OBJECT()
              .add("number", configured ? number(r.conference) : "null")
              .add("checked", flag(r.conference_checked))
              .add("count", r.conference_checked ? number(r.conference_count) : "null")
              .add("valid", r.conference_checked ? flag(r.conference_valid) : "null")
              .add("messages", r.headers >= 0 ? number(r.headers) : "null")
              .add("last_message_number",
                   r.last_message_number >= 0 ? number(r.last_message_number) : "null")
              .done());

  // For the display report, null means the section was not looked at, while an empty string means
  // it was and the settings name no file.
  top.add(
      "reports",
      JSON_OBJECT()
          .add("plain", JSON_OBJECT()
                            .add("name", r.plain_name.empty() ? "null" : json_string(r.plain_name))
                            .add("place", json_place(r.plain_place))
                            .done())
          .add("display", JSON_OBJECT()
                              .add("name", r.looked_at("reports") ? bbs(r.display_name) : "null")
                              .add("place", json_place(r.display_place))
                              .add("moved", r.looked_at("reports") ? flag(r.display_moved) : "null")
                              .add("destination", json_place(r.display_destination))
                              .done())
          .done());

  top.add("data_files", json_list(r.data_files, [](const CHECK_DATA_FILE& f) {
            return JSON_OBJECT()
                .add("name", json_string(f.name))
                .add("place", json_place(f.place))
                .add("exists", flag(f.exists))
                .add("records", number(f.records))
                .done();
          }));

  // Differs from the text in two ways: the mode is given whenever the owner is known, even for a
  // writable path, and it is a decimal number, so permission bits 0644 appear as 420.
  top.add(
      "access",
      JSON_OBJECT()
          .add("user", r.running_user.empty() ? "null" : json_string(r.running_user))
          .add("paths",
               json_list(r.access,
                         [](const CHECK_ACCESS& a) {
                           return JSON_OBJECT()
                               .add("what", json_string(a.what))
                               .add("place", json_place(a.place))
                               .add("directory", flag(a.wants_directory))
                               .add("by_rename", flag(a.by_rename))
                               .add("stands", a.access.stands == nullptr
                                                  ? "null"
                                                  : json_string(a.access.stands))
                               .add("exists", flag(a.access.exists))
                               .add("writable", flag(a.access.writable))
                               .add("owner",
                                    a.access.owner.empty() ? "null" : json_string(a.access.owner))
                               .add("mode", a.access.owner.empty() ? "null" : number(a.access.mode))
                               .done();
                         }))
          .done());

  // Written without asking looked_at, so a reader should consult not_looked_at before relying on
  // the state. The not_waited count has no counterpart in check_text.
  top.add("locks", JSON_OBJECT()
                       .add("state", json_string(r.locks))
                       .add("probed", json_place(r.locks_probed))
                       .add("reason", r.locks_reason.empty() ? "null" : json_string(r.locks_reason))
                       .add("not_waited", number(r.held_not_waited))
                       .done());

  // The selected list can be empty because nobody was chosen or because the users were not read.
  // Only "read" and the null counts tell these apart.
  JSON_OBJECT users;
  users.add("read", flag(r.users_read));
  users.add("count", r.users_read ? number(r.user_count) : "null");
  users.add("last_user", r.users_read ? number(r.last_user) : "null");
  users.add("selected", json_list(r.selected, [](const CHECK_USER& u) {
              return JSON_OBJECT()
                  .add("number", number(u.number))
                  .add("name", bbs(u.name))
                  .add("first_call_date", bbs(u.first_call_date))
                  .add("level", number(u.level))
                  .add("new_level", number(u.new_level))
                  .done();
            }));
  // One number serves both fields, for the same reason as in the totals of check_text: each
  // selected user gets one message.
  const std::string selected = number(static_cast<long long>(r.selected.size()));
  users.add("anniversaries", r.users_read ? selected : "null");
  users.add("messages", r.users_read ? selected : "null");
  top.add("users", users.done());
  // The closing newline makes the output one complete line, since line breaks inside strings are
  // escaped and none are put between fields.
  return top.done() + "\n";
}
