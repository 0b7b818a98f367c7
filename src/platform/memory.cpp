#include "platform/memory.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VELOMAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELOMAR_ASAN 1
#endif
#endif
#if VELOMAR_ASAN
#include <sanitizer/asan_interface.h>
#endif

// Older kernels lack it; their pages come by page faults as they are filled.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace velomar {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
// A free large page is ready in about a tenth of this. One that takes longer
// is being gathered by the kernel from scattered free memory, several
// milliseconds a page; small pages never wait for that, so once large pages
// come slowly the run takes small ones.
constexpr long kSlowLargePageNs = 1000000;
std::atomic<bool> largePagesSlow{false};

// Large pages come only to ranges that ask for them: the kernel's setting is
// "madvise". Where it gives them to every range ("always"), it hands them out
// without stopping to gather them, which asking would make it do.
bool LargePagesOnRequest() {
  static const bool onRequest = [] {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    char setting[128] = {};
    const bool read = f != nullptr && std::fgets(setting, sizeof setting, f) != nullptr;
    if (f != nullptr) std::fclose(f);
    return read && std::strstr(setting, "[madvise]") != nullptr;
  }();
  return onRequest;
}

long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000L + now.tv_nsec;
}

}  // namespace

void* ReserveAddressSpace(size_t bytes, size_t alignment) {
  // Reserved without access and without a claim on memory; the spare
  // alignment around the aligned part goes back at once.
  const size_t span = bytes + alignment;
  void* range = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<uintptr_t>(range);
  const uintptr_t aligned = (begin + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (aligned > begin) munmap(range, aligned - begin);
  const uintptr_t end = begin + span, alignedEnd = aligned + bytes;
  if (end > alignedEnd) munmap(reinterpret_cast<void*>(alignedEnd), end - alignedEnd);
  return reinterpret_cast<void*>(aligned);
}

bool CommitMemory(void* start, size_t bytes) {
  // Mapped anew in place of the reservation, so a system that accounts its
  // memory strictly can refuse here rather than at some later page fault.
  void* range = mmap(start, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (range == MAP_FAILED) return false;
  // Large pages: one page fault where small pages take 512, which makes the
  // memory for millions of rides ready several times sooner. Advice only;
  // where it is refused, small pages do.
  if (!largePagesSlow && LargePagesOnRequest()) madvise(range, bytes, MADV_HUGEPAGE);
  return true;
}

namespace {

// Maps in the whole pages of [from, to) in one request, without writing to
// them (so a page another thread is filling is left as it is). False where
// the kernel has no such request. Notes large pages that come slowly.
bool Populate(uintptr_t from, uintptr_t to) {
  const long began = NowNs();
  if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) return false;
  const auto largePages = static_cast<long>(std::max<uintptr_t>(1, (to - from) / kLargePage));
  // One slow page may be a mishap; two in a row are the state of the system.
  static int slowInARow = 0;
  slowInARow = NowNs() - began > kSlowLargePageNs * largePages ? slowInARow + 1 : 0;
  if (slowInARow >= 2) largePagesSlow = true;
  return true;
}

// Where large pages come only on request, the rest of a range that asked for
// them takes small ones once they come slowly.
void TakeSmallPages(uintptr_t from, uintptr_t to) {
  if (from < to && LargePagesOnRequest()) madvise(reinterpret_cast<void*>(from), to - from, MADV_NOHUGEPAGE);
}

// The thread of PrefaultAhead; never left running past FinishPrefault, so a
// process forked later has no thread missing.
std::thread ahead;

}  // namespace

void PrefaultAhead(void* start, size_t bytes) {
  FinishPrefault();
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
  try {
    ahead = std::thread([from, to] {
      // Signals are for the program's own thread, which handles them.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      // A large page at a time, each on its own boundary. Once large pages
      // come slowly, the rest of the range is told to take small ones at
      // once, so the pages the filler reaches first are small as well.
      bool slow = largePagesSlow;
      if (slow) TakeSmallPages(from, to);
      for (uintptr_t at = from; at < to;) {
        const uintptr_t end = std::min(to, (at + kLargePage) & ~(uintptr_t{kLargePage} - 1));
        if (!Populate(at, end)) return;
        if (!slow && largePagesSlow) {
          slow = true;
          TakeSmallPages(end, to);
        }
        at = end;
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: the pages come by page faults as they are filled.
  }
}

void FinishPrefault() {
  if (ahead.joinable()) ahead.join();
}

void PoisonMemory(void* start, size_t bytes) {
#if VELOMAR_ASAN
  ASAN_POISON_MEMORY_REGION(start, bytes);
#else
  (void)start;
  (void)bytes;
#endif
}

void UnpoisonMemory(void* start, size_t bytes) {
#if VELOMAR_ASAN
  ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace velomar
