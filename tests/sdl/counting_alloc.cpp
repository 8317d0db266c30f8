/*
 * Replaces the program's global new and delete so that a test can count allocations. Each new goes
 * through one helper, which adds to a total shared by all threads only if the calling thread has
 * switched counting on. The total is never reset, so a caller compares readings from before and
 * after.
 */
#include "tests/sdl/counting_alloc.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
std::atomic<int> counted{0};
}  // namespace

namespace kes::test {
void countAllocations(bool on) { counting = on; }
int allocationsCounted() { return counted.load(); }
}  // namespace kes::test

namespace {
void* allocate(std::size_t n) {
  if (counting) counted.fetch_add(1);
  // A request for zero bytes must still give a non-null pointer; malloc(0) may return null, which
  // would be taken for running out of memory.
  return std::malloc(n ? n : 1);
}
}  // namespace

// Every plain form of new and delete, so that none of them is paired with a sanitizer's own.
void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
