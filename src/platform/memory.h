// Large ranges of memory for the program's own pools.
#pragma once
#include <cstddef>

namespace velomar {

// Address space for a pool that grows in place, so its contents never move:
// `bytes` reserved at a multiple of `alignment` (a power of two, at least a
// page), none of it usable yet and none of it counted as memory in use. Null
// when the process has no address space of that size left. Kept until the
// program ends.
void* ReserveAddressSpace(size_t bytes, size_t alignment);

// Makes the whole pages of [start, start + bytes) of a reserved range usable,
// in large pages while the system has them ready. False when the system has
// no memory to give.
bool CommitMemory(void* start, size_t bytes);

// Maps in the pages of committed memory on a thread of its own, a large page
// at a time from the start, while the caller goes on to fill them: a page the
// caller reaches first, it maps in itself by a page fault. Returns at once;
// FinishPrefault waits for the thread, and must be called before the process
// forks.
void PrefaultAhead(void* start, size_t bytes);
void FinishPrefault();

// Under AddressSanitizer, marks memory of a pool as out of bounds (Poison) or
// usable again (Unpoison), so a use after release is still caught although the
// memory stays with the program. Nothing otherwise.
void PoisonMemory(void* start, size_t bytes);
void UnpoisonMemory(void* start, size_t bytes);

}  // namespace velomar
