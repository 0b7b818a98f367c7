// The ride chain in memory and the ride data file on disk.
//
// File record, 31 bytes, little-endian:
//   0 prevRide (4, ignored)   4 rideDate (4)   8 miles (6, Real6)
//  14 hours  15 minutes  16 bike  17 startLoc  18 finishLoc  19 route
//  20 weather  21 user1  22 user2  23 weight (2, signed)  25 pulse
//  26 reportMark  27 nextRide (4, ignored)
#include "core/rides.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "core/app.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

const char* const kRideFileName = "Velomar.dat";
RideRecord* firstRide = nullptr;
RideRecord* lastRide = nullptr;
RideRecord* currentRide = nullptr;
RideRecord* reportFrom = nullptr;
RideRecord* reportTo = nullptr;
const char* const kOutOfMemoryText = "  Out of memory to store new rides - Sorry you have maxxed out  ";
const char* const kReferToDocsText = "  Refer to documentation for suggestions on how to handle  this!  ";

namespace {

// Records read or written per file operation: about 64 KiB.
constexpr size_t kRecordsPerChunk = 2114;

long allocationsLeft = -1;  // negative: no cap

const char* const kNoRidesToDelete = " Currently no rides to delete ";

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// On a little-endian machine the fields of a record lie in memory in the
// order and form of the file, but for one byte of padding before weight: a
// load copies two runs of bytes instead of fourteen fields.
constexpr bool kFileOrderInMemory = std::endian::native == std::endian::little && offsetof(RideRecord, rideDate) == 8 &&
                                    offsetof(RideRecord, miles) == 12 && offsetof(RideRecord, user2) == 26 &&
                                    offsetof(RideRecord, weight) == 28 && offsetof(RideRecord, pulse) == 30 &&
                                    offsetof(RideRecord, reportMark) == 31;

// The rides the file held beyond those that fitted in memory would be lost by
// the next save, which writes only the chain. A copy of the whole file is kept
// before that can happen, and the rider is told where it is.
void GuardUnloadedRides() {
  const std::string backup = KeepBackupCopy(kRideFileName);
  const std::string text = "  All rides of the file are kept in " + backup + "  ";
  ShowCentredNotice(text, 13, kRed, kLightGrey);
}

void ReportOutOfMemory() {
  ShowStandardScreen();
  ShowNotice(10, 13, kRed, kLightGrey, kDoubleFrame, kOutOfMemoryText);
  ShowNotice(8, 13, kRed, kLightGrey, kDoubleFrame, kReferToDocsText);
  GuardUnloadedRides();
}

}  // namespace

// ---- the ride store -----------------------------------------------------------
// All rides live in one array, in address space reserved at the first
// allocation for as many rides as a link can number (or as much as the process
// may have) and made usable as it fills: records never move, and a ride costs
// its 32 bytes and no bookkeeping. Loading makes room for the whole file in one
// step and has its pages mapped in on a second thread while it reads the file
// into them, which saves most of a load's time. A released record goes on a
// free list (linked through its prevRide) and is handed out again first; once
// every ride is released, the store starts again from its beginning. The
// memory stays for the whole run.

RideRecord* rideStore = nullptr;

namespace {

static_assert(sizeof(RideRecord) == 32, "a ride and its links in 32 bytes");

constexpr size_t kStoreRecords = size_t{1} << 32;  // every number a link can hold
constexpr size_t kCommitStep = size_t{2} << 20;    // bytes, one large page
constexpr size_t kRecordsPerStep = kCommitStep / sizeof(RideRecord);

size_t storeCapacity = 0;   // records reserved
size_t storeCommitted = 0;  // records usable
size_t storeTop = 0;        // records below it have been handed out; the first never is
size_t ridesHeld = 0;       // handed out and not released
RideRecord* freeRides = nullptr;

// A chain known to be in date order takes a new ride from its end; one read
// from a file in any other order is walked from its start (InsertRideByDate).
bool chainInDateOrder = true;

bool ReserveStore() {
  if (rideStore != nullptr) return true;
  for (size_t records = kStoreRecords; records >= kRecordsPerStep; records /= 2) {
    void* range = ReserveAddressSpace(records * sizeof(RideRecord), kCommitStep);
    if (range == nullptr) continue;
    rideStore = static_cast<RideRecord*>(range);
    storeCapacity = records;
    storeTop = 1;
    return true;
  }
  return false;
}

// Makes the first `records` records of the store usable.
bool CommitStoreUpTo(size_t records) {
  if (records <= storeCommitted) return true;
  if (records > storeCapacity) return false;
  const size_t upTo = std::min((records + kRecordsPerStep - 1) / kRecordsPerStep * kRecordsPerStep, storeCapacity);
  const size_t bytes = (upTo - storeCommitted) * sizeof(RideRecord);
  if (!CommitMemory(rideStore + storeCommitted, bytes)) return false;
  // Out of bounds for the sanitizer until handed out (the first record for good).
  PoisonMemory(rideStore + storeCommitted, bytes);
  storeCommitted = upTo;
  return true;
}

// Up to `wanted` records side by side from the top of the store, as many as
// the memory and a test's cap allow; the first of them in `run`.
size_t TakeRun(size_t wanted, RideRecord*& run) {
  if (allocationsLeft >= 0) wanted = std::min(wanted, static_cast<size_t>(allocationsLeft));
  if (wanted == 0 || !ReserveStore()) return 0;
  wanted = std::min(wanted, storeCapacity - storeTop);
  if (!CommitStoreUpTo(storeTop + wanted)) wanted = storeCommitted - storeTop;
  if (wanted == 0) return 0;
  run = rideStore + storeTop;
  UnpoisonMemory(run, wanted * sizeof *run);
  storeTop += wanted;
  ridesHeld += wanted;
  if (allocationsLeft > 0) allocationsLeft -= static_cast<long>(wanted);
  return wanted;
}

// Room for `rides` more rides in one step, its pages mapped in while the
// rides are read into it. Where the system refuses, the rides are taken a step
// at a time until memory runs out.
void MakeRoomFor(size_t rides) {
  if (!ReserveStore() || rides > storeCapacity - storeTop || !CommitStoreUpTo(storeTop + rides)) return;
  PrefaultAhead(rideStore + storeTop, rides * sizeof(RideRecord));
}

// Waits for the pages of MakeRoomFor at the end of a load, however it ends.
struct PrefaultFinished {
  PrefaultFinished() = default;
  PrefaultFinished(const PrefaultFinished&) = delete;
  PrefaultFinished& operator=(const PrefaultFinished&) = delete;
  ~PrefaultFinished() { FinishPrefault(); }
};

void NoteOrderAtEnd(const RideRecord& ride) {
  if (lastRide != nullptr && ride.rideDate < lastRide->rideDate) chainInDateOrder = false;
}

}  // namespace

bool IsStoredRide(const RideRecord* ride) {
  const auto at = reinterpret_cast<uintptr_t>(ride), start = reinterpret_cast<uintptr_t>(rideStore);
  return rideStore != nullptr && at > start && (at - start) % sizeof(RideRecord) == 0 &&
         (at - start) / sizeof(RideRecord) < storeTop;
}

void LinkRideAtEnd(RideRecord* ride) {
  NoteOrderAtEnd(*ride);
  ride->prevRide = lastRide;
  ride->nextRide = nullptr;
  if (lastRide != nullptr)
    lastRide->nextRide = ride;
  else
    firstRide = ride;
  lastRide = ride;
}

RideRecord* AllocateRide() {
  if (allocationsLeft == 0) return nullptr;
  RideRecord* ride = freeRides;
  if (ride != nullptr) {
    UnpoisonMemory(ride, sizeof *ride);
    freeRides = ride->prevRide;
    ++ridesHeld;
    if (allocationsLeft > 0) --allocationsLeft;
  } else if (TakeRun(1, ride) == 0) {
    return nullptr;
  }
  return new (ride) RideRecord{};
}

void ReleaseRide(RideRecord* ride) {
  if (ride == nullptr) return;
  assert(IsStoredRide(ride));
  ride->prevRide = freeRides;
  freeRides = ride;
  --ridesHeld;
  PoisonMemory(ride, sizeof *ride);
}

uint8_t RideRecord::*ItemFieldOf(ListKind kind) {
  switch (kind) {
    case Bike: return &RideRecord::bike;
    case Start: return &RideRecord::startLoc;
    case Finish: return &RideRecord::finishLoc;
    case Route: return &RideRecord::route;
    case Weather: return &RideRecord::weather;
    case User1: return &RideRecord::user1;
    case User2: return &RideRecord::user2;
  }
  return &RideRecord::bike;
}

void SetRideAllocationLimit(long count) { allocationsLeft = count < 0 ? -1 : count; }

void EncodeRide(const RideRecord& ride, uint8_t out[kRideFileRecordSize]) {
  std::memset(out, 0, kRideFileRecordSize);
  Put32(out + 4, static_cast<uint32_t>(ride.rideDate));
  std::memcpy(out + 8, ride.miles.bytes, 6);
  out[14] = ride.hours;
  out[15] = ride.minutes;
  out[16] = ride.bike;
  out[17] = ride.startLoc;
  out[18] = ride.finishLoc;
  out[19] = ride.route;
  out[20] = ride.weather;
  out[21] = ride.user1;
  out[22] = ride.user2;
  Put16(out + 23, static_cast<uint16_t>(ride.weight));
  out[25] = ride.pulse;
  out[26] = ride.reportMark;
}

void DecodeRide(const uint8_t in[kRideFileRecordSize], RideRecord& ride) {
  if constexpr (kFileOrderInMemory) {
    auto* bytes = reinterpret_cast<uint8_t*>(&ride);
    std::memcpy(bytes + offsetof(RideRecord, rideDate), in + 4, 19);
    std::memcpy(bytes + offsetof(RideRecord, weight), in + 23, 4);
    return;
  }
  ride.rideDate = static_cast<DayNumber>(Get32(in + 4));
  std::memcpy(ride.miles.bytes, in + 8, 6);
  ride.hours = in[14];
  ride.minutes = in[15];
  ride.bike = in[16];
  ride.startLoc = in[17];
  ride.finishLoc = in[18];
  ride.route = in[19];
  ride.weather = in[20];
  ride.user1 = in[21];
  ride.user2 = in[22];
  ride.weight = static_cast<int16_t>(Get16(in + 23));
  ride.pulse = in[25];
  ride.reportMark = in[26];
}

namespace {

// Links the `count` records read at `in` after lastRide, as many as memory
// allows; returns how many that was (none: memory is out).
size_t LinkRecordsRead(const uint8_t* in, size_t count) {
  RideRecord* run = nullptr;
  const size_t taken = TakeRun(count, run);
  if (taken == 0) {
    // The top of the store is used up; a released record may be left.
    RideRecord* ride = AllocateRide();
    if (ride == nullptr) return 0;
    DecodeRide(in, *ride);
    LinkRideAtEnd(ride);
    return 1;
  }
  // Side by side, each record's neighbours are the numbers beside its own.
  const auto first = static_cast<uint32_t>(run - rideStore);
  DayNumber previousDate = lastRide != nullptr ? lastRide->rideDate : std::numeric_limits<DayNumber>::min();
  bool inOrder = true;
  for (size_t i = 0; i < taken; ++i) {
    RideRecord& ride = run[i];
    ride.prevRide = RideLink::ToIndex(static_cast<uint32_t>(first + i - 1));
    ride.nextRide = RideLink::ToIndex(static_cast<uint32_t>(first + i + 1));
    DecodeRide(in + i * kRideFileRecordSize, ride);
    inOrder &= previousDate <= ride.rideDate;
    previousDate = ride.rideDate;
  }
  if (!inOrder) chainInDateOrder = false;
  run->prevRide = lastRide;
  run[taken - 1].nextRide = nullptr;
  if (lastRide != nullptr)
    lastRide->nextRide = run;
  else
    firstRide = run;
  lastRide = run + taken - 1;
  return taken;
}

}  // namespace

void LoadRides() {
  FreeAllRides();
  PaintScreen(1, 1, kScreenCols, kScreenRows, kWhite, kBlue, kLightShade);
  FillFrame(20, 10, 60, 14, kWhite, kBlue, kSingleFrame);
  PutCentred(12, kWhite, kBlue, "Please Wait - Reading Ride Data");
  UpdateScreen();
  if (!ReadRideFile()) ReportOutOfMemory();
}

bool ReadRideFile(const FileView* view) {
  FreeAllRides();
  if (!PlatformFileExists(kRideFileName, view)) return true;

  InputFile file(kRideFileName, view);
  const PrefaultFinished prefaultFinished;
  MakeRoomFor(static_cast<size_t>(file.Size() / kRideFileRecordSize));
  static uint8_t chunk[kRecordsPerChunk * kRideFileRecordSize];
  bool outOfMemory = false;
  for (;;) {
    const size_t got = file.Read(chunk, sizeof chunk);
    // Read fills the chunk except at the end of the file, so whole records
    // never straddle two chunks; a trailing part record is never used.
    const size_t records = got / kRideFileRecordSize;
    // Records are asked for only once whole records are there for them, so a
    // file that fits exactly is never reported as too big.
    for (size_t done = 0; done < records && !outOfMemory;) {
      const size_t linked = LinkRecordsRead(chunk + done * kRideFileRecordSize, records - done);
      outOfMemory = linked == 0;
      done += linked;
    }
    if (outOfMemory || got < sizeof chunk) break;
  }
  file.Close();
  currentRide = outOfMemory ? lastRide : firstRide;
  return !outOfMemory;
}

void WriteRideFile(ReplacementFile& file) {
  uint8_t record[kRideFileRecordSize];
  for (currentRide = firstRide; currentRide != nullptr; currentRide = currentRide->nextRide) {
    EncodeRide(*currentRide, record);
    file.Write(record, sizeof record);
  }
}

void SaveRides() {
  if (firstRide == nullptr) {
    currentRide = nullptr;
    EraseFile(kRideFileName);
    return;
  }
  ReplacementFile file(kRideFileName);
  WriteRideFile(file);
  file.Commit();
}

void NewRide() {
  currentRide = AllocateRide();
  if (firstRide == nullptr) lastRide = nullptr;
  if (currentRide == nullptr) return;
  RideRecord& ride = *currentRide;
  ride.rideDate = Today();
  ride.bike = ride.startLoc = ride.finishLoc = ride.route = ride.weather = ride.user1 = ride.user2 = 1;
}

void InsertRideByDate() {
  RideRecord* ride = currentRide;
  if (ride == nullptr) return;
  // The ride it follows (none: it goes first). In date order that is the last
  // ride not later than it, looked for from the end, where a new ride nearly
  // always goes. A chain loaded in another order is walked from the start, so
  // the ride still goes directly before the first later one.
  RideRecord* before = nullptr;
  if (chainInDateOrder) {
    before = lastRide;
    while (before != nullptr && before->rideDate > ride->rideDate) before = before->prevRide;
  } else if (firstRide != nullptr && ride->rideDate >= firstRide->rideDate) {
    before = firstRide;
    while (before->nextRide != nullptr && before->nextRide->rideDate <= ride->rideDate) before = before->nextRide;
  }
  RideRecord* after = before != nullptr ? static_cast<RideRecord*>(before->nextRide) : firstRide;
  ride->prevRide = before;
  ride->nextRide = after;
  if (before != nullptr)
    before->nextRide = ride;
  else
    firstRide = ride;
  if (after != nullptr)
    after->prevRide = ride;
  else
    lastRide = ride;
}

void DeleteCurrentRide() {
  if (firstRide == nullptr) {
    ShowNotice(25, 13, kRed, kLightGrey, kDoubleFrame, kNoRidesToDelete);
    return;
  }
  RideRecord* ride = currentRide;
  // Only a ride of the chain can be unlinked; anything else would cut the chain.
  if (ride == nullptr || (ride->prevRide == nullptr && ride != firstRide) ||
      (ride->nextRide == nullptr && ride != lastRide))
    return;
  if (ride->prevRide != nullptr)
    ride->prevRide->nextRide = ride->nextRide;
  else
    firstRide = ride->nextRide;
  if (ride->nextRide != nullptr)
    ride->nextRide->prevRide = ride->prevRide;
  else
    lastRide = ride->prevRide;
  if (reportFrom == ride) reportFrom = nullptr;
  if (reportTo == ride) reportTo = nullptr;
  if (firstRide == nullptr) chainInDateOrder = true;
  ReleaseRide(ride);
  currentRide = nullptr;
}

void FreeAllRides() {
  // A ride made by NewRide and not yet linked in belongs to the core as well.
  if (currentRide != nullptr && currentRide != firstRide && currentRide->prevRide == nullptr) ReleaseRide(currentRide);
  for (RideRecord* ride = firstRide; ride != nullptr;) {
    RideRecord* next = ride->nextRide;
    ReleaseRide(ride);
    ride = next;
  }
  firstRide = lastRide = currentRide = reportFrom = reportTo = nullptr;
  chainInDateOrder = true;
  if (ridesHeld == 0) {
    // Nothing refers to a ride any more: the next load fills the store from its
    // beginning again, in file order, instead of through the free list.
    freeRides = nullptr;
    if (rideStore != nullptr) storeTop = 1;
  }
}

}  // namespace velomar
