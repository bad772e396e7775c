// The host seen as DOS: drive letters that stand for host directories, a
// current drive, and a current directory per drive, as DOS keeps them.
//
// DOS paths are what the settings file and the BBS's own files hold
// ("C:\TRIBBS\MWORK\USERS.DAT"), so the program keeps DOS paths everywhere and
// translates them here, at the boundary. GLIMRA_DRIVE_A .. GLIMRA_DRIVE_Z give
// the host directory of each drive; with none set, C: is the host's "/".
#pragma once

#include <cstddef>
#include <string>

// Longest DOS path (without its NUL) the program keeps in a field.
constexpr size_t DOS_PATH_CHARS = 80;
// A buffer that holds one: the characters and the NUL.
constexpr size_t DOS_PATH_SIZE = DOS_PATH_CHARS + 1;
// A buffer that holds the longest host path the program forms, with its NUL
// (the host's PATH_MAX).
constexpr size_t HOST_PATH_SIZE = 4096;

// A call that does not report ok leaves the caller's buffer or string as it
// was: a path is never handed back cut short.
enum class [[nodiscard]] DOS_STATUS {
  ok,
  no_drive,       // the path names a drive that is not mapped
  too_long,       // the result does not fit the caller's field
  not_found,      // a directory to change into does not exist
  not_directory,  // a component that must be a directory is not one
  host_error,     // the host refused (errno kept in dos_last_errno())
};

// Reads the drive mapping from the environment and takes the process's working
// directory as the start-up directory: its drive is the one whose host root is
// the longest prefix (the earlier letter on a tie). Returns false when no
// drive holds it or a GLIMRA_DRIVE_x is not an absolute path to a directory
// (an empty one counts as unset); `message` is then one line for the
// operator. May be called again: it starts over.
[[nodiscard]] bool dos_init(std::string& message);
// The same for a tool that is handed host paths and uses full DOS paths
// only: the working directory need not lie on a drive (the current drive is
// then C: at its root). False only for a GLIMRA_DRIVE_x that cannot be used.
[[nodiscard]] bool dos_init_mapping(std::string& message);

// Resolves a DOS path ("\" or "/" separators; optional drive; relative to that
// drive's current directory; "." and "..") to a host path. Each existing
// component is matched ignoring ASCII case, an exact match first; components
// that do not exist are used as spelled. too_long when the host path does
// not fit host_size. Resolving allocates nothing.
DOS_STATUS dos_to_host(const char* dos_path, char* host_path, size_t host_size);
// The same into a string, for what runs once.
DOS_STATUS dos_to_host(const char* dos_path, std::string& host_path);
// The host path of a DOS path exactly as spelled, without asking the disk:
// what dos_to_host gives whenever that path exists. For an open of a file
// that must exist, which tries it first and resolves only when it is not
// there, so a file found as spelled costs no lookup of its own.
DOS_STATUS dos_spelled_host(const char* dos_path, char* host_path, size_t host_size);

// The full DOS form of a path: drive, root, no "." or "..", "\" separators.
DOS_STATUS dos_full_path(const char* dos_path, char* out, size_t out_size);

char dos_current_drive();                          // 'A'..'Z'
DOS_STATUS dos_set_drive(char letter);             // as the command "D:"
DOS_STATUS dos_change_dir(const char* dos_path);   // as "CD path": another drive's
                                                   // directory changes, not the drive
DOS_STATUS dos_current_dir(char* out, size_t out_size);  // "C:\GLIMRA"
bool dos_exists(const char* dos_path);             // file or directory; a host
                                                   // refusal is kept in dos_last_errno()
DOS_STATUS dos_make_dir(const char* dos_path);     // as MKDIR; ok when it already is one
// ok with `empty` set, or not_found / not_directory / host_error.
DOS_STATUS dos_dir_empty(const char* dos_path, bool& empty);
// The DOS form of an existing host path through the drive mapping in effect
// ("C:\TRIBBS" when C: is the directory holding TRIBBS); no_drive when no
// drive holds it, not_found when it does not exist.
DOS_STATUS dos_from_host(const char* host_path, char* out, size_t out_size);
int dos_last_errno();
const char* dos_status_text(DOS_STATUS status);
