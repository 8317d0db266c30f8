#pragma once
// The test program's own operator new, which counts the allocations a thread makes while it
// says so (a callback's part of a test: that part must never allocate).
namespace kes::test {

void countAllocations(bool on);  // for the calling thread
int allocationsCounted();        // by every thread since the start, while counting

}  // namespace kes::test
