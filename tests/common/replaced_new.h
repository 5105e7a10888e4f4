// Replaces every plain form of operator new and delete of a test program, so
// that none comes from a runtime of its own: each new takes its memory from
// skarv_test::allocate, which the program defines (malloc's memory, or none
// to refuse the allocation), and each delete gives it back to free. Include
// it in exactly one source of the program.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace skarv_test {
void* allocate(std::size_t size) noexcept;
}  // namespace skarv_test

void* operator new(std::size_t size) {
  if (void* p = skarv_test::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = skarv_test::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return skarv_test::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return skarv_test::allocate(size);
}
// Not inlined: the compiler would otherwise pair each delete expression
// with the free inside and take it for a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
