// The ride chain in memory and the ride data file on disk.
//
// File record, 31 bytes, little-endian:
//   0 prevRide (4, ignored)   4 rideDate (4)   8 miles (6, Real6)
//  14 hours  15 minutes  16 bike  17 startLoc  18 finishLoc  19 route
//  20 weather  21 user1  22 user2  23 weight (2, signed)  25 pulse
//  26 reportMark  27 nextRide (4, ignored)
#include "core/rides.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/app.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "screen/colours.h"
#include "screen/screen.h"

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
  ShowNotice(10, 13, kRed, kLightGrey, 2, kOutOfMemoryText);
  ShowNotice(8, 13, kRed, kLightGrey, 2, kReferToDocsText);
  GuardUnloadedRides();
}

}  // namespace

// Rides are handed out from blocks of many records, so a journal of a million
// rides costs a few hundred requests to the system instead of a million, and no
// bookkeeping per ride; the blocks come with their pages mapped in, which
// saves most of a load's time. A released record goes on a free list (linked
// through its prevRide) and is handed out again first. Blocks stay for the
// whole run.
namespace {

constexpr size_t kFirstBlockRides = 256;
constexpr size_t kLargestBlockRides = 32768;

size_t nextBlockRides = kFirstBlockRides;
RideRecord* blockNext = nullptr;
size_t blockLeft = 0;
RideRecord* freeRides = nullptr;

RideRecord* TakeRecord() {
  if (freeRides != nullptr) {
    RideRecord* ride = freeRides;
    UnpoisonMemory(ride, sizeof *ride);
    freeRides = ride->prevRide;
    return ride;
  }
  if (blockLeft == 0) {
    void* block = AllocatePrefaulted(nextBlockRides * sizeof(RideRecord));
    if (block == nullptr) return nullptr;
    blockNext = static_cast<RideRecord*>(block);
    blockLeft = nextBlockRides;
    nextBlockRides = std::min(nextBlockRides * 2, kLargestBlockRides);
  }
  --blockLeft;
  return blockNext++;
}

}  // namespace

void LinkRideAtEnd(RideRecord* ride) {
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
  RideRecord* ride = TakeRecord();
  if (ride == nullptr) return nullptr;
  if (allocationsLeft > 0) --allocationsLeft;
  return new (ride) RideRecord{};
}

void ReleaseRide(RideRecord* ride) {
  if (ride == nullptr) return;
  ride->prevRide = freeRides;
  freeRides = ride;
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

void LoadRides() {
  FreeAllRides();
  PaintScreen(1, 1, kScreenCols, kScreenRows, kWhite, kBlue, kLightShade);
  FillFrame(20, 10, 60, 14, kWhite, kBlue, 1);
  PutCentred(12, kWhite, kBlue, "Please Wait - Reading Ride Data");
  UpdateScreen();
  if (!ReadRideFile()) ReportOutOfMemory();
}

bool ReadRideFile() {
  FreeAllRides();
  if (!PlatformFileExists(kRideFileName)) return true;

  InputFile file(kRideFileName);
  static uint8_t chunk[kRecordsPerChunk * kRideFileRecordSize];
  bool outOfMemory = false;
  for (;;) {
    const size_t got = file.Read(chunk, sizeof chunk);
    // Read fills the chunk except at the end of the file, so whole records
    // never straddle two chunks; a trailing part record is never used.
    const size_t records = got / kRideFileRecordSize;
    for (size_t i = 0; i < records && !outOfMemory; ++i) {
      // A node is asked for only once a whole record is there for it, so a
      // file that fits exactly is never reported as too big.
      RideRecord* ride = AllocateRide();
      if (ride == nullptr) {
        outOfMemory = true;
        break;
      }
      DecodeRide(chunk + i * kRideFileRecordSize, *ride);
      LinkRideAtEnd(ride);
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
  if (firstRide == nullptr) {
    ride->prevRide = ride->nextRide = nullptr;
    firstRide = lastRide = ride;
    return;
  }
  if (ride->rideDate < firstRide->rideDate) {
    ride->prevRide = nullptr;
    ride->nextRide = firstRide;
    firstRide->prevRide = ride;
    firstRide = ride;
    return;
  }
  RideRecord* cursor = firstRide;
  while (cursor->nextRide != nullptr && cursor->nextRide->rideDate <= ride->rideDate) cursor = cursor->nextRide;
  ride->prevRide = cursor;
  ride->nextRide = cursor->nextRide;
  if (cursor->nextRide != nullptr)
    cursor->nextRide->prevRide = ride;
  else
    lastRide = ride;
  cursor->nextRide = ride;
}

void DeleteCurrentRide() {
  if (firstRide == nullptr) {
    ShowNotice(25, 13, kRed, kLightGrey, 2, kNoRidesToDelete);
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
}
