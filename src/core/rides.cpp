// The ride chain in memory and the ride data file on disk.
//
// File record, 31 bytes, little-endian:
//   0 prevRide (4, ignored)   4 rideDate (4)   8 miles (6, Real6)
//  14 hours  15 minutes  16 bike  17 startLoc  18 finishLoc  19 route
//  20 weather  21 user1  22 user2  23 weight (2, signed)  25 pulse
//  26 reportMark  27 nextRide (4, ignored)
#include "core/rides.h"

#include <sanitizer/asan_interface.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/app.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

const char* const kRideFileName = "Velomar.dat";
RideRecord* firstRide = nullptr;
RideRecord* lastRide = nullptr;
RideRecord* currentRide = nullptr;
RideRecord* reportFrom = nullptr;
RideRecord* reportTo = nullptr;

namespace {

const char* const kOutOfMemoryText = "  Out of memory to store new rides - Sorry you have maxxed out  ";
const char* const kReferToDocsText = "  Refer to documentation for suggestions on how to handle  this!  ";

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
constexpr size_t kDateAt = offsetof(RideRecord, rideDate), kWeightAt = offsetof(RideRecord, weight);
constexpr bool kFileOrderInMemory =
    std::endian::native == std::endian::little && offsetof(RideRecord, miles) == kDateAt + 4 &&
    offsetof(RideRecord, user2) == kDateAt + 18 && offsetof(RideRecord, pulse) == kWeightAt + 2 &&
    offsetof(RideRecord, reportMark) == kWeightAt + 3;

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
// Rides are handed out from blocks of kRidesPerBlock records, one allocation a
// block, so a journal of thousands of rides takes a few allocations and a
// record stays where it is while others come and go. A released record goes on
// a free list (linked through its prevRide) and is handed out again first;
// once FreeAllRides finds every ride released, the blocks go back. Under
// AddressSanitizer a record is out of bounds until it is handed out and again
// once it is released, so a use after release is caught as with freed memory.

namespace {

constexpr size_t kRidesPerBlock = 1024;  // 40 KiB

struct RideBlock {
  // Storage only: a record is made in it when it is handed out.
  alignas(RideRecord) std::byte bytes[kRidesPerBlock * sizeof(RideRecord)];
};

std::vector<std::unique_ptr<RideBlock>> blocks;
size_t unusedInLastBlock = 0;  // at the end of the last block, never handed out
size_t ridesHeld = 0;          // handed out and not released
RideRecord* freeRides = nullptr;

// A chain known to be in date order takes a new ride from its end; one read
// from a file in any other order is walked from its start (InsertRideByDate).
bool chainInDateOrder = true;

// Storage for one more record, from the last block or a new one; nullptr when
// memory is out.
void* TakeUnusedRecord() {
  if (unusedInLastBlock == 0) {
    try {
      blocks.push_back(std::make_unique_for_overwrite<RideBlock>());
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    ASAN_POISON_MEMORY_REGION(blocks.back().get(), sizeof(RideBlock));
    unusedInLastBlock = kRidesPerBlock;
  }
  return blocks.back()->bytes + (kRidesPerBlock - unusedInLastBlock--) * sizeof(RideRecord);
}

void NoteOrderAtEnd(const RideRecord& ride) {
  if (lastRide != nullptr && ride.rideDate < lastRide->rideDate) chainInDateOrder = false;
}

}  // namespace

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
  if (allocationsLeft == 0 || ridesHeld >= kMostRides) return nullptr;
  void* place = freeRides != nullptr ? freeRides : TakeUnusedRecord();
  if (place == nullptr) return nullptr;
  ASAN_UNPOISON_MEMORY_REGION(place, sizeof(RideRecord));
  if (place == freeRides) freeRides = freeRides->prevRide;
  ++ridesHeld;
  if (allocationsLeft > 0) --allocationsLeft;
  return new (place) RideRecord{};
}

void ReleaseRide(RideRecord* ride) {
  if (ride == nullptr) return;
  ride->prevRide = freeRides;
  freeRides = ride;
  --ridesHeld;
  ASAN_POISON_MEMORY_REGION(ride, sizeof *ride);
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

void DecodeRides(const uint8_t* in, size_t count, RideRecord* rides) {
  for (size_t i = 0; i < count; ++i) DecodeRide(in + i * kRideFileRecordSize, rides[i]);
}

void LoadRides() {
  FreeAllRides();
  PaintScreen(1, 1, kScreenCols, kScreenRows, kWhite, kBlue, kLightShade);
  FillFrame(20, 10, 60, 14, kWhite, kBlue, kSingleFrame);
  PutCentred(12, kWhite, kBlue, "Please Wait - Reading Ride Data");
  UpdateScreen();
  if (!ReadRideFile()) ReportOutOfMemory();
}

bool ReadRideRecords(const FileView* view, const std::function<bool(const uint8_t* records, size_t count)>& take) {
  if (!PlatformFileExists(kRideFileName, view)) return true;

  InputFile file(kRideFileName, view);
  static uint8_t chunk[kRecordsPerChunk * kRideFileRecordSize];
  bool stopped = false;
  for (size_t got = sizeof chunk; got == sizeof chunk && !stopped;) {
    got = file.Read(chunk, sizeof chunk);
    // Read fills the chunk except at the end of the file, so whole records
    // never straddle two chunks; a trailing part record is never used. A
    // record is handed over only once it is there, so a file that fits
    // exactly is never reported as too big.
    const size_t records = got / kRideFileRecordSize;
    if (records > 0) stopped = !take(chunk, records);
  }
  file.Close();
  return !stopped;
}

bool ReadRideFile(const FileView* view) {
  FreeAllRides();
  const bool whole = ReadRideRecords(view, [](const uint8_t* records, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      RideRecord* ride = AllocateRide();
      if (ride == nullptr) return false;
      DecodeRide(records + i * kRideFileRecordSize, *ride);
      LinkRideAtEnd(ride);
    }
    return true;
  });
  currentRide = whole ? firstRide : lastRide;
  return whole;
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
  RideRecord* after = before != nullptr ? before->nextRide : firstRide;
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
    // Nothing refers to a ride any more: the memory goes back, and the next
    // load fills new blocks in file order instead of through the free list.
    freeRides = nullptr;
    blocks.clear();
    unusedInLastBlock = 0;
  }
}

}  // namespace velomar
