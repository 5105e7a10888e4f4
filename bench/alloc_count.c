/* Preloaded into a run of the program by the extraction benchmark: counts
   the calls of the allocators (malloc, calloc, realloc and the aligned ones)
   and writes the count, as a decimal number, into the file that the
   environment variable SKARV_ALLOC_COUNT names when the process ends. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* pointer);

static unsigned long long allocations;

void* malloc(size_t size) {
  ++allocations;
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  ++allocations;
  return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(size_t alignment, size_t size) {
  ++allocations;
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  ++allocations;
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, size_t alignment, size_t size) {
  ++allocations;
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22; /* EINVAL */
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12; /* ENOMEM */
  *pointer = p;
  return 0;
}

/* Written with plain system calls, which allocate nothing. */
__attribute__((destructor)) static void writeCount(void) {
  const char* name = getenv("SKARV_ALLOC_COUNT");
  if (!name) return;
  char text[32];
  const int n = snprintf(text, sizeof text, "%llu\n", allocations);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (n > 0 && write(fd, text, (size_t)n) != n) {
    /* Nothing to do: the benchmark finds no count. */
  }
  close(fd);
}
