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

// Every other form of new and delete of the program goes through these two.
void* operator new(std::size_t n) {
  if (counting) counted.fetch_add(1);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
