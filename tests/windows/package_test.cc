// make package-windows: the zip holds both programs (64-bit, and they run
// from a bare folder under wine), LICENSE, GLIMRA.DOC, README.txt and the
// scheduled run's .bat, the text files with CRLF line ends, README.txt with
// the Task Scheduler line.
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

namespace {

using namespace wine;

// The machine a PE file is built for (0x8664: x86-64), or 0.
unsigned pe_machine(const std::string& bytes) {
  // The DOS header is 0x40 bytes long, so this check also keeps the reads at 0x3C and 0x3D in
  // bounds.
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return 0;
  // The low two bytes of the PE header's offset, little-endian: 80 00 gives 0x80.
  const size_t pe = size_t((unsigned char)bytes[0x3C]) | size_t((unsigned char)bytes[0x3D]) << 8;
  // Six bytes are needed from there, four of signature and two of machine. The length 4 keeps the
  // signature's two NULs, where a plain literal would end after "PE".
  if (pe + 6 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  // Bytes 64 86 give 0x64 | 0x86 << 8 = 0x8664. Without the unsigned char casts, 0x86 could be
  // sign-extended and spoil the upper bits.
  return unsigned((unsigned char)bytes[pe + 4]) | unsigned((unsigned char)bytes[pe + 5]) << 8;
}

// True when each LF follows a CR and the text ends with a line end: "a\r\nb" fails for its open
// last line, and so does an empty text.
bool all_lines_crlf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return !text.empty() && text.back() == '\n';
}

TEST(PackageWindows, ZipHoldsTheProgramsAndTheirNotes) {
  if (!file_present("/usr/bin/x86_64-w64-mingw32-g++-posix")) GTEST_SKIP() << "mingw-w64 is not installed";
  if (!file_present("/usr/bin/zip") || !file_present("/usr/bin/unzip")) GTEST_SKIP() << "zip or unzip is not installed";
  TEMP_DIR work;
  // WINDOWS_BUILD sends the build to the test's temporary directory, where the zip is looked for.
  RUN_RESULT made = run_program({"/usr/bin/make", "-C", GLIMRA_SOURCE_DIR, "package-windows",
                                 "WINDOWS_BUILD=" + work.path + "/build"},
                                work.path, {}, 900);
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  const std::string zip = work.path + "/build/glimra-1.0-win64.zip";
  ASSERT_TRUE(file_present(zip)) << made.out;
  make_dirs(work / "out");
  RUN_RESULT unpacked = run_program({"/usr/bin/unzip", "-q", zip, "-d", work / "out"}, work.path, {}, 60);
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  // -Z1 prints bare entry names, one a line with no heading, so each line is an entry.
  RUN_RESULT listed = run_program({"/usr/bin/unzip", "-Z1", zip}, work.path, {}, 60);
  std::set<std::string> entries;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) entries.insert(line);
  // Equality of the sets fails on an extra file as well as a missing one, in whatever order the
  // zip holds them. The directory has an entry of its own.
  EXPECT_EQ(entries, (std::set<std::string>{"glimra-1.0-win64/", "glimra-1.0-win64/GLIMRA.DOC",
                                            "glimra-1.0-win64/glimra.exe", "glimra-1.0-win64/LICENSE",
                                            "glimra-1.0-win64/README.txt", "glimra-1.0-win64/glimra-bbs.exe",
                                            "glimra-1.0-win64/glimra-monthly.bat"}))
      << listed.out;
  const std::string dir = work.path + "/out/glimra-1.0-win64/";
  for (const char* program : {"glimra.exe", "glimra-bbs.exe"})
    EXPECT_EQ(pe_machine(read_file(dir + program)), 0x8664u) << program;
  for (const char* text : {"README.txt", "LICENSE", "GLIMRA.DOC", "glimra-monthly.bat"})
    EXPECT_TRUE(all_lines_crlf(read_file(dir + text))) << text;
  const std::string readme = read_file(dir + "README.txt");
  EXPECT_NE(readme.find("schtasks /create /sc daily /st 04:00"), std::string::npos);
  EXPECT_NE(readme.find("not measured on a real Windows"), std::string::npos);

  // A plain return, not a skip: the checks above have already run and count without wine.
  if (!file_present(WINE)) return;
  WINE_PREFIX prefix;
  ASSERT_EQ(prefix.failure, "");
  // Started from the unpacked directory, so a DLL that the program needs and neither the zip nor
  // wine supplies would show here.
  RUN_RESULT version = run_program({WINE, dir + "glimra.exe", "--version"}, dir, prefix.env(), 120);
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_NE(version.out.find("1.0"), std::string::npos) << version.out;
}

}  // namespace
