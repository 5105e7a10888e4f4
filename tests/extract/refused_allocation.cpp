// Linked with the program's own main into a test program whose operator new
// can refuse one large allocation, as an exhausted memory would. Only
// operator new is replaced, not malloc, so the program runs the same under
// the sanitizers, which keep their own malloc.
//
// Allocations are counted from the start of the process:
//   SKARV_REFUSED_ALLOCATION=N   the N-th (from 1) of the large allocations
//                                (of at least LARGE_ALLOCATION bytes) throws
//                                std::bad_alloc, or gives no memory to a
//                                nothrow new;
//   SKARV_REFUSED_SIZE=S         with it, the N-th allocation of exactly S
//                                bytes is refused instead;
//   SKARV_ALLOCATION_LIST=FILE   the size of each large allocation, and of
//                                the refused one, is appended to FILE, one a
//                                line, with " refused" after the refused one;
//   SKARV_REFUSED_TRANSFORM_ALLOCATION=N
//                                the N-th allocation of the transform
//                                library ends the process the library's way
//                                when it gets no memory.
#include "tests/extract/refused_allocation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include <fftw.h>

#include "tests/common/replaced_new.h"

namespace {

struct Refusal {
  bool ready = false;
  long refused = 0;  // 0: none
  size_t size = 0;   // 0: any large allocation
  long counted = 0;
  int list = -1;
};

Refusal state;

// Read on the first allocation; getenv and open take no memory of operator
// new.
void prepare() {
  if (state.ready) return;
  state.ready = true;
  if (const char* n = std::getenv(REFUSED_ALLOCATION_VARIABLE)) state.refused = std::atol(n);
  if (const char* size = std::getenv(REFUSED_SIZE_VARIABLE))
    state.size = static_cast<size_t>(std::atoll(size));
  if (const char* path = std::getenv(ALLOCATION_LIST_VARIABLE))
    state.list = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// False when this allocation is the one to refuse.
bool granted(size_t size) {
  prepare();
  const bool large = size >= LARGE_ALLOCATION;
  const bool counted = state.size != 0 ? size == state.size : large;
  const bool refuse = counted && ++state.counted == state.refused;
  if (state.list >= 0 && (large || refuse)) {
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%zu%s\n", size, refuse ? " refused" : "");
    if (n > 0 && write(state.list, line, static_cast<size_t>(n)) < 0) {
      // The list is the test's own; a run without it still runs.
    }
  }
  return !refuse;
}

// The transform library's allocations, through its own hook; it frees what
// this takes with free.
long transformRefused = -1;
long transformCounted = 0;

void* transformAllocation(size_t size) {
  if (transformRefused < 0) {
    const char* n = std::getenv(REFUSED_TRANSFORM_VARIABLE);
    transformRefused = n ? std::atol(n) : 0;
  }
  if (++transformCounted == transformRefused) fftw_die("fftw_malloc: out of memory\n");
  return std::malloc(size == 0 ? 1 : size);
}

struct TransformHook {
  TransformHook() { fftw_malloc_hook = transformAllocation; }
} transformHook;

}  // namespace

void* skarv_test::allocate(size_t size) noexcept {
  return granted(size) ? std::malloc(size == 0 ? 1 : size) : nullptr;
}
