// The exit-code lists of README.md, GLIMRA.DOC and glimra(1) against the one
// table of reasons (platform/exit_codes.h): each list gives every reason of
// the table under its code, in the table's order, and no reason the table
// does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/exit_codes.h"
#include "support/support.h"

namespace {

struct DOCUMENT {
  const char* path;
  const char* section_start;
  const char* section_end;
  // Where the entry of each code begins: 0, 1, 2, 128 + N.
  const char* code_entries[4];
};

const DOCUMENT documents[] = {
    {"README.md", "\n## Exit codes\n", "\n## ", {"| 0 |", "| 1 |", "| 2 |", "| 128 + N |"}},
    {"docs/GLIMRA.DOC", "\n5. EXIT CODES\n", "\n\"glimra --check\"",
     {"\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "}},
    {"docs/glimra.1", "\n.SH EXIT STATUS\n", "\n.SH ", {".B 0\n", ".B 1\n", ".B 2\n", ".B 128 + N\n"}},
};

// The words as read: no markup (backticks, roff requests and escapes), one
// blank between words, lower case.
std::string plain_words(const std::string& text) {
  std::string lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.rfind(".TP", 0) == 0 || line.rfind(".PP", 0) == 0) line.clear();
    if (line.rfind(".B ", 0) == 0) line = line.substr(3);
    if (line.rfind(".RB ", 0) == 0) line = line.substr(4);
    lines += line + " ";
    at = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const char c = lines[i];
    if (c == '\\' && i + 1 < lines.size() && lines[i + 1] == '-') continue;  // "\-": a minus
    if (c == '\\' && i + 2 < lines.size() && lines[i + 1] == 'f') {            // a font change
      ++i;
      ++i;
      continue;
    }
    if (c == '`' || c == '"') continue;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += char(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int code_index(int code) { return code == 128 ? 3 : code; }

// The reasons the table gives for code, in plain words.
std::vector<std::string> table_reasons(int code) {
  std::vector<std::string> reasons;
  for (const EXIT_REASON& r : EXIT_REASONS)
    if (r.code == code) reasons.push_back(plain_words(r.words));
  return reasons;
}

// The list of exit 1: after "it did not:", items split at ";", up to the end
// of its sentence.
std::vector<std::string> listed_items(const std::string& entry) {
  const std::string lead = "it did not: ";
  const size_t start = entry.find(lead);
  if (start == std::string::npos) return {};
  std::string list = entry.substr(start + lead.size());
  for (const char* end : {". ", " |"}) list = list.substr(0, list.find(end));
  if (!list.empty() && list.back() == '.') list.pop_back();
  std::vector<std::string> items;
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find("; ", at);
    if (end == std::string::npos) end = list.size();
    items.push_back(list.substr(at, end - at));
    at = end + 2;
  }
  return items;
}

TEST(ExitCodeLists, EachDocumentGivesTheTablesReasons) {
  for (const DOCUMENT& doc : documents) {
    SCOPED_TRACE(doc.path);
    const std::string text = read_file(std::string(GLIMRA_SOURCE_DIR) + "/" + doc.path);
    const size_t start = text.find(doc.section_start);
    ASSERT_NE(start, std::string::npos) << "no exit-code list";
    const size_t end = text.find(doc.section_end, start + std::string(doc.section_start).size());
    const std::string section = text.substr(start, end == std::string::npos ? end : end - start);

    std::string entries[4];
    for (int i = 0; i < 4; ++i) {
      const size_t at = section.find(doc.code_entries[i]);
      ASSERT_NE(at, std::string::npos) << "no entry for " << doc.code_entries[i];
      const size_t next = i < 3 ? section.find(doc.code_entries[i + 1]) : std::string::npos;
      ASSERT_TRUE(next == std::string::npos || next > at) << "the codes out of order";
      entries[i] = plain_words(section.substr(at, next == std::string::npos ? next : next - at));
    }
    for (const int code : {int(EXIT_DONE), int(EXIT_USAGE), 128})
      for (const std::string& reason : table_reasons(code))
        EXPECT_NE(entries[code_index(code)].find(reason), std::string::npos)
            << "code " << code << " lacks \"" << reason << "\": " << entries[code_index(code)];

    // Exit 1: item by item, as the table has them.
    const std::vector<std::string> reasons = table_reasons(EXIT_NOT_DONE);
    const std::vector<std::string> items = listed_items(entries[1]);
    for (size_t i = 0; i < std::max(items.size(), reasons.size()); ++i) {
      const std::string item = i < items.size() ? items[i] : "(none)";
      const std::string reason = i < reasons.size() ? reasons[i] : "(none)";
      EXPECT_EQ(item.rfind(reason, 0), 0u)
          << "reason " << i + 1 << " of exit 1 is \"" << item << "\" where the table has \""
          << reason << "\"";
    }
  }
}

}  // namespace
