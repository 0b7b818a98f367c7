// Ride records, the ride chain and the ride data file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/dates.h"
#include "base/real6.h"
#include "core/lists.h"

namespace velomar {

// One ride. The 23 bytes between the links are stored in the ride file in the
// order of the fields here (little-endian), see rides.cpp.
struct RideRecord {
  RideRecord* prevRide = nullptr;
  RideRecord* nextRide = nullptr;
  DayNumber rideDate;
  Real6 miles;
  uint8_t hours;
  uint8_t minutes;
  uint8_t bike;
  uint8_t startLoc;
  uint8_t finishLoc;
  uint8_t route;
  uint8_t weather;
  uint8_t user1;
  uint8_t user2;
  int16_t weight;
  uint8_t pulse;
  uint8_t reportMark;
};

// The field of a ride that holds its item number in the list `kind`.
constexpr uint8_t RideRecord::*ItemFieldOf(ListKind kind) {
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
inline uint8_t& ItemNumberOf(RideRecord& ride, ListKind kind) { return ride.*ItemFieldOf(kind); }
inline uint8_t ItemNumberOf(const RideRecord& ride, ListKind kind) { return ride.*ItemFieldOf(kind); }

constexpr size_t kRideFileRecordSize = 31;
extern const char* const kRideFileName;  // "Velomar.dat"

// The chain: rides in date order.
extern RideRecord* firstRide;
extern RideRecord* lastRide;
extern RideRecord* currentRide;
// The stretch a report walks (set by the report selection).
extern RideRecord* reportFrom;
extern RideRecord* reportTo;

// The most rides held at once: far above a rider's lifetime (tens of
// thousands), and about 400 MB of memory. A ride file with more rides loads as
// when memory runs out, and no ride is added beyond it.
constexpr size_t kMostRides = 10000000;

// The one allocation function for rides. Returns nullptr when memory is out,
// when kMostRides are held, or when a test's cap is reached. Released with
// ReleaseRide. A record stays where it is until it is released, so pointers to
// it stay valid while other rides come and go.
RideRecord* AllocateRide();
void ReleaseRide(RideRecord* ride);
// Tests: allow only `count` more allocations (negative: no cap).
void SetRideAllocationLimit(long count);

// Encoding of one record in the file (links written as zeros, ignored on reading).
void EncodeRide(const RideRecord& ride, uint8_t out[kRideFileRecordSize]);
void DecodeRide(const uint8_t in[kRideFileRecordSize], RideRecord& ride);  // links untouched
// `count` records one after another into rides[0] to rides[count - 1].
void DecodeRides(const uint8_t* in, size_t count, RideRecord* rides);

void LoadRides();
void SaveRides();

class ReplacementFile;
struct FileView;
// The parts of LoadRides and SaveRides that the command line shares (see
// journal.h). Builds the chain from the ride file, currentRide on the first
// ride; false when memory ran out or the file holds more than kMostRides, and
// the rides that fitted form the chain, currentRide on the last of them.
// Through `view`, if given (see journal.h).
bool ReadRideFile(const FileView* view = nullptr);
// The whole records of the ride file in file order, through `view` if given,
// handed to `take` a chunk of about 64 KiB at a time (`count` records of
// kRideFileRecordSize bytes one after another), so nothing is held per
// record; `take` returns false to stop the reading there. No file reads as no
// records. False when `take` stopped the reading.
bool ReadRideRecords(const FileView* view, const std::function<bool(const uint8_t* records, size_t count)>& take);
// Writes every ride of the chain.
void WriteRideFile(ReplacementFile& file);
void NewRide();
// Links currentRide in before the first later ride, after every ride of its
// date. The chain remembers whether it is in date order, which lets a new ride
// be placed from the end; so a linked ride's date changes only by unlinking
// the ride and inserting it again (as Edit Ride does).
void InsertRideByDate();
// Links a record after lastRide, whatever its date (loading keeps the file's
// order); a record dated before lastRide leaves the chain out of date order.
void LinkRideAtEnd(RideRecord* ride);
void DeleteCurrentRide();

// Releases every ride (tests and the end of the program).
void FreeAllRides();

}  // namespace velomar
