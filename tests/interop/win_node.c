/* A BBS node as a Windows program: locks records with LockFile, reads them,
   adds to a field, writes them back and unlocks.

       win_node.exe HOLD_SECONDS PATH@OFFSET+FIELD...

   The same steps and lines as smb_node.py: "refused RECORD" when LockFile
   fails with ERROR_LOCK_VIOLATION, "granted RECORD" once a later attempt
   succeeds (tried every 100 ms for at most 60 s, as DOS and Windows programs
   retry), "locked" once all are held, then "released RECORD OLD NEW" for
   each, HOLD_SECONDS apart. With NODE_GO_FILE set it first says "ready" and
   takes no lock before that file exists (polled every 50 ms, at most 180 s). */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define RECORD_SIZE 1024
#define MAX_RECORDS 8

struct held {
  const char *record_arg;
  HANDLE file;
  DWORD offset, field;
  unsigned char record[RECORD_SIZE];
};

static int fail(const char *what, const char *record_arg) {
  fprintf(stderr, "win_node: %s of %s: error %lu\n", what, record_arg, (unsigned long)GetLastError());
  return 1;
}

static int seek(HANDLE file, DWORD offset) {
  return SetFilePointer(file, (LONG)offset, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

int main(int argc, char **argv) {
  struct held held[MAX_RECORDS];
  int count = argc - 2, i;
  DWORD hold_ms;
  if (argc < 3 || count > MAX_RECORDS) {
    fprintf(stderr, "usage: win_node.exe HOLD_SECONDS PATH@OFFSET+FIELD...\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY); /* lines end in LF, as the test reads them */
  hold_ms = (DWORD)(atof(argv[1]) * 1000);
  if (getenv("NODE_GO_FILE") != NULL) {
    const char *go = getenv("NODE_GO_FILE");
    printf("ready\n");
    fflush(stdout);
    for (i = 0; i < 3600 && GetFileAttributesA(go) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    if (i == 3600) return fail("the wait for the go file", go);
  }
  for (i = 0; i < count; ++i) {
    struct held *h = &held[i];
    char path[MAX_PATH];
    const char *at = strchr(argv[i + 2], '@'), *plus = at ? strchr(at, '+') : NULL;
    DWORD got = 0;
    int tries;
    if (!plus || (size_t)(at - argv[i + 2]) >= sizeof path) return fail("the form", argv[i + 2]);
    memcpy(path, argv[i + 2], (size_t)(at - argv[i + 2]));
    path[at - argv[i + 2]] = '\0';
    h->record_arg = argv[i + 2];
    h->offset = (DWORD)strtoul(at + 1, NULL, 10);
    h->field = (DWORD)strtoul(plus + 1, NULL, 10);
    h->file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h->file == INVALID_HANDLE_VALUE) return fail("the open", h->record_arg);
    if (!LockFile(h->file, h->offset, 0, RECORD_SIZE, 0)) {
      if (GetLastError() != ERROR_LOCK_VIOLATION) return fail("the lock", h->record_arg);
      printf("refused %s\n", h->record_arg);
      fflush(stdout);
      for (tries = 0; tries < 600 && !LockFile(h->file, h->offset, 0, RECORD_SIZE, 0); ++tries)
        Sleep(100);
      if (tries == 600) return fail("the waiting lock", h->record_arg);
      printf("granted %s\n", h->record_arg);
      fflush(stdout);
    }
    if (!seek(h->file, h->offset) || !ReadFile(h->file, h->record, RECORD_SIZE, &got, NULL) ||
        got != RECORD_SIZE)
      return fail("the read", h->record_arg);
  }
  printf("locked\n");
  fflush(stdout);
  for (i = 0; i < count; ++i) {
    struct held *h = &held[i];
    unsigned char *f = h->record + h->field;
    unsigned long old = f[0] | (unsigned long)f[1] << 8 | (unsigned long)f[2] << 16 |
                        (unsigned long)f[3] << 24;
    unsigned long new_value = (old + 1) & 0xFFFFFFFFul;
    DWORD put = 0;
    Sleep(hold_ms);
    f[0] = (unsigned char)new_value;
    f[1] = (unsigned char)(new_value >> 8);
    f[2] = (unsigned char)(new_value >> 16);
    f[3] = (unsigned char)(new_value >> 24);
    if (!seek(h->file, h->offset) || !WriteFile(h->file, h->record, RECORD_SIZE, &put, NULL) ||
        put != RECORD_SIZE)
      return fail("the write", h->record_arg);
    if (!UnlockFile(h->file, h->offset, 0, RECORD_SIZE, 0)) return fail("the unlock", h->record_arg);
    printf("released %s %ld %ld\n", h->record_arg, (long)(int)old, (long)(int)new_value);
    fflush(stdout);
    CloseHandle(h->file);
  }
  return 0;
}
