// Counts the heap allocations of a whole process, for tests and the
// benchmark: loaded into glimra with LD_PRELOAD, it stands in front of the C
// library's allocation functions (operator new reaches malloc through them)
// and hands each call on to the C library's own allocator.
//
//   GLIMRA_ALLOC_COUNT=FILE   at exit, a line "<program> <allocations>" is
//                             appended to FILE (allocations: the calls of
//                             malloc, calloc, realloc, posix_memalign,
//                             aligned_alloc, memalign, valloc and pvalloc;
//                             free is not counted), one per process that
//                             loaded the library: a wrapper such as faketime
//                             writes its own line
//   GLIMRA_ALLOC_TRACE=FILE   and the call stack of each allocation is
//                             appended to FILE, a line "alloc N" before each
//                             (addresses only: addr2line names them)
//
// The C library's __libc_* entry points are used, not dlsym(RTLD_NEXT), which
// itself allocates. The count is taken when the library is unloaded at exit,
// after the program's own exit handlers; a process that ends in _exit or by
// a signal writes none, which the reader must take as a failure.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

unsigned long allocations = 0;
int trace_fd = -2;  // -2: not looked up yet; -1: no trace
thread_local bool tracing = false;

void write_all(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= size_t(n);
  }
}

void counted() {
  const unsigned long n = __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  if (trace_fd == -1 || tracing) return;
  // backtrace() loads the unwinder on its first call, which allocates: those
  // allocations are counted but not traced.
  tracing = true;
  if (trace_fd == -2) {
    const char* path = getenv("GLIMRA_ALLOC_TRACE");
    trace_fd = path != nullptr && path[0] != '\0'
                   ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)
                   : -1;
  }
  if (trace_fd >= 0) {
    char line[32];
    const int length = snprintf(line, sizeof line, "alloc %lu\n", n);
    if (length > 0) write_all(trace_fd, line, size_t(length));
    void* frames[32];
    backtrace_symbols_fd(frames, backtrace(frames, 32), trace_fd);
  }
  tracing = false;
}

__attribute__((destructor)) void write_count() {
  const char* path = getenv("GLIMRA_ALLOC_COUNT");
  if (path == nullptr || path[0] == '\0') return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[300];
  const int length = snprintf(line, sizeof line, "%s %lu\n", program_invocation_short_name,
                              __atomic_load_n(&allocations, __ATOMIC_RELAXED));
  if (length > 0) write_all(fd, line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
  close(fd);
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  counted();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  counted();
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  counted();
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  counted();
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(size_t size) {
  counted();
  return __libc_valloc(size);
}

void* pvalloc(size_t size) {
  counted();
  return __libc_pvalloc(size);
}

}  // extern "C"
