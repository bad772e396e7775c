// glimra against SMB clients of a real smbd that shares the BBS: with the
// share as the README gives it, a client's record lock and glimra's keep
// each other out, and both changes end up in the files; with `posix locking
// = no` smbd keeps its clients' locks to itself and an update is lost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "interop/interop_support.h"

namespace {

using namespace interop;

const char* const SMBD = "/usr/sbin/smbd";
const char* const PYTHON = "/usr/bin/python3";  // Debian's, which has impacket

// Why the test cannot run here, or empty.
std::string missing_tool() {
  if (!file_present(SMBD)) return "smbd is not installed (Debian package samba)";
  if (geteuid() != 0) return "smbd serves the share only when started as root";
  if (!file_present("/usr/bin/strace")) return "strace is not installed";
  RUN_RESULT r = run_program({PYTHON, "-c", "import impacket.smbconnection"}, "/", {}, 60);
  if (r.exit_code != 0) return "python3-impacket is not installed: " + r.err;
  return "";
}

int free_port() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = -1;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) close(s);
  return port;
}

bool port_answers(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  const bool up = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (s >= 0) close(s);
  return up;
}

// smbd on 127.0.0.1 with every directory it keeps under `dir`, sharing
// `path` as [bbs]; stopped by its pid.
struct SMB_SERVER {
  pid_t pid = -1;
  int port = -1;
  std::string dir;

  std::string log() const { return read_file(dir + "/log/smbd.log") + read_file(dir + "/smbd.out"); }

  // Empty, or why it did not start.
  std::string start(const std::string& at, const std::string& path, const std::string& share_lines) {
    dir = at;
    for (const char* sub : {"lock", "state", "cache", "private", "pid", "log", "ncalrpc"})
      make_dirs(dir + "/" + sub);
    port = free_port();
    if (port < 0) return "no free port";
    const std::string conf = dir + "/smb.conf";
    write_file(conf, "[global]\n"
                     "  netbios name = GLIMRATEST\n"
                     "  server role = standalone server\n"
                     "  interfaces = 127.0.0.1\n"
                     "  bind interfaces only = yes\n"
                     "  smb ports = " + str(port) + "\n"
                     "  disable netbios = yes\n"
                     "  lock directory = " + dir + "/lock\n"
                     "  state directory = " + dir + "/state\n"
                     "  cache directory = " + dir + "/cache\n"
                     "  private dir = " + dir + "/private\n"
                     "  binddns dir = " + dir + "/private\n"
                     "  pid directory = " + dir + "/pid\n"
                     "  ncalrpc dir = " + dir + "/ncalrpc\n"
                     "  log file = " + dir + "/log/smbd.log\n"
                     "  passdb backend = tdbsam:" + dir + "/private/passdb.tdb\n"
                     "  map to guest = Bad User\n"
                     "  load printers = no\n"
                     "  printcap name = /dev/null\n"
                     "  disable spoolss = yes\n"
                     "[bbs]\n"
                     "  path = " + path + "\n"
                     "  read only = no\n"
                     "  guest ok = yes\n"
                     "  force user = root\n" + share_lines);
    const std::string out = dir + "/smbd.out";
    pid = fork();
    if (pid == 0) {
      int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0 || null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
        _exit(126);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execl(SMBD, SMBD, "--foreground", ("--configfile=" + conf).c_str(),
            ("--log-basename=" + dir + "/log").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return std::string("fork: ") + strerror(errno);
    const double end = now_seconds() + 60;
    while (now_seconds() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return "smbd ended at its start (status " + str(status) + "): " + log();
      }
      if (port_answers(port)) return "";
      usleep(50 * 1000);
    }
    return "smbd did not listen on port " + str(port) + " within 60 s: " + log();
  }

  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    const double end = now_seconds() + 20;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (now_seconds() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(20 * 1000);
    }
    pid = -1;
  }
  ~SMB_SERVER() { stop(); }
};

enum WHO_HOLDS { NODE_HOLDS, GLIMRA_HOLDS, GLIMRA_HOLDS_NODE_UNLOCKED };

struct SAMBA_CASE {
  const char* name;
  const char* share_lines;  // under [bbs]
  WHO_HOLDS who;
  bool protects;            // whether both changes must survive
};

// The share as the README gives it: Samba's default `posix locking = yes`,
// and no oplocks. Then `posix locking = no`, which must lose an update: proof
// that the checks can fail. A node that takes no lock relies on smbd
// refusing its read of a locked record, as DOS with SHARE does; smbd skips
// that check for a client holding a batch oplock, which a share grants
// unless `oplocks = no`.
const SAMBA_CASE cases[] = {
    {"node_holds", "  oplocks = no\n", NODE_HOLDS, true},
    {"glimra_holds", "  oplocks = no\n", GLIMRA_HOLDS, true},
    {"glimra_holds_node_unlocked", "  oplocks = no\n", GLIMRA_HOLDS_NODE_UNLOCKED, true},
    {"node_holds_without_posix_locking", "  oplocks = no\n  posix locking = no\n", NODE_HOLDS,
     false},
    {"glimra_holds_without_posix_locking", "  oplocks = no\n  posix locking = no\n",
     GLIMRA_HOLDS, false},
    {"glimra_holds_node_unlocked_with_oplocks", "", GLIMRA_HOLDS_NODE_UNLOCKED, false},
};

class SambaShare : public ::testing::TestWithParam<SAMBA_CASE> {};

TEST_P(SambaShare, NodeAndGlimraKeepEachOtherOut) {
  const SAMBA_CASE& c = GetParam();
  const std::string missing = missing_tool();
  if (!missing.empty()) GTEST_SKIP() << missing;

  SCENE scene;
  const std::string made = scene.make();
  ASSERT_EQ(made, "");
  SMB_SERVER smbd;
  const std::string started = smbd.start(scene.root / "smb", scene.bbs.tribbs, c.share_lines);
  ASSERT_EQ(started, "");

  NODE_PROGRAM node;
  node.argv = {PYTHON, std::string(GLIMRA_SOURCE_DIR) + "/tests/interop/smb_node.py"};
  if (c.who == GLIMRA_HOLDS_NODE_UNLOCKED) node.argv.push_back("--unlocked");
  node.argv.insert(node.argv.end(), {str(smbd.port), "bbs"});
  node.cwd = scene.root.path;
  node.env = {{"PYTHONDONTWRITEBYTECODE", "1"}};
  const OUTCOME outcome = c.who == NODE_HOLDS
                              ? node_holds(scene, node)
                              // Unprotected, the node's change must land inside
                              // glimra's held write, also on a busy machine.
                              : glimra_holds(scene, node, c.who == GLIMRA_HOLDS, GLIMRA_PROGRAM(),
                                             c.protects ? 8 : 30);
  smbd.stop();

  if (c.protects) {
    EXPECT_TRUE(outcome.run.empty()) << outcome.run.str() << smbd.log();
    EXPECT_TRUE(outcome.state.empty()) << outcome.state.str();
  } else {
    // Lost by a run that went through, not by one that failed.
    EXPECT_EQ(outcome.glimra_exit, 0) << outcome.run.str() << smbd.log();
    EXPECT_FALSE(outcome.state.empty()) << "no update was lost without posix locking; the node said: "
                                        << outcome.node_said;
    std::printf("[ lost     ] %s", outcome.state.str().c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Locking, SambaShare, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
