// Shared set-up for the ride tests: chains of rides built straight in memory
// and lists filled without going through their files.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "base/real6.h"
#include "core/lists.h"
#include "core/rides.h"
#include "support/fixtures.h"

namespace velomar {

// Ride n (1-based) of a made-up chain is dated kFirstDay + n, so its date tells it apart.
constexpr DayNumber kFirstDay = 30000;

inline RideRecord* AppendRide(DayNumber date) {
  RideRecord* ride = AllocateRide();
  *ride = RideRecord{};
  ride->rideDate = date;
  ride->bike = ride->startLoc = ride->finishLoc = ride->route = ride->weather = ride->user1 = ride->user2 = 1;
  LinkRideAtEnd(ride);
  return ride;
}

inline void MakeRides(int count) {
  for (int n = 1; n <= count; ++n) AppendRide(kFirstDay + n);
  currentRide = nullptr;
}

inline std::vector<RideRecord*> ChainRides() {
  std::vector<RideRecord*> rides;
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) rides.push_back(r);
  return rides;
}

// Ride number n of a chain made by MakeRides, or 0 when it is not one of them.
inline int RideNumber(const RideRecord* ride) { return ride == nullptr ? 0 : ride->rideDate - kFirstDay; }

// The list holds the given real items followed by "Add New Option".
inline void FillList(ListKind kind, std::initializer_list<const char*> items) {
  AttributeList& list = ListOf(kind);
  list = AttributeList{};
  for (const char* item : items) list.items[list.listCount++] = item;
  list.items[list.listCount++] = kAddNewOption;
}

inline void FreshLists() {
  for (int kind = Bike; kind <= User2; ++kind) FillList(static_cast<ListKind>(kind), {});
}

inline std::string RideBytes(const RideRecord& ride) {
  uint8_t bytes[kRideFileRecordSize];
  EncodeRide(ride, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kRideFileRecordSize);
}

}  // namespace velomar
