// What the node processes say they added to the BBS's files, summed.
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace stress {

struct INCREMENTS {
  std::map<int, long> posts;     // conference -> messages
  std::map<int, long> posted;    // user -> messages_posted
  std::map<int, long> level;     // user -> level
  std::map<long, long> waiting;  // USERS.SPM record -> messages_waiting
  long sysdat1 = 0;
  long holds = 0, ops = 0;
  // Adds a node's report; false when a line is not understood.
  bool add_report(const std::string& report) {
    std::istringstream in(report);
    std::string word;
    while (in >> word) {
      long a = 0, b = 0;
      if (word == "ready") continue;
      if (word == "sysdat1" && in >> a) sysdat1 += a;
      else if (word == "holds" && in >> a) holds += a;
      else if (word == "ops" && in >> a) ops += a;
      else if (word == "posts" && in >> a >> b) posts[int(a)] += b;
      else if (word == "posted" && in >> a >> b) posted[int(a)] += b;
      else if (word == "level" && in >> a >> b) level[int(a)] += b;
      else if (word == "waiting" && in >> a >> b) waiting[a] += b;
      else return false;
    }
    return true;
  }
};

}  // namespace stress
