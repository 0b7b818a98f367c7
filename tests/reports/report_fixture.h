// A ride chain and seven small lists for the report tests, built by hand so
// each test shows exactly which rides and values it reports on.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/real6.h"
#include "core/lists.h"
#include "core/rides.h"
#include "support/capture_printer.h"
#include "support/fixtures.h"

namespace velomar {

struct RideValues {
  std::string date = "12/01/92";  // MM/DD/YY
  double miles = 10;
  int hours = 1;
  int minutes = 0;
  uint8_t bike = 1, startLoc = 1, finishLoc = 1, route = 1, weather = 1, user1 = 1, user2 = 1;
  int16_t weight = 0;
  uint8_t pulse = 0;
};

class ReportTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    SetList(Bike, {"Trek", "Bianchi", "Cannondale", "Dahon"});
    SetList(Start, {"Home", "Office"});
    SetList(Finish, {"Lake", "Park"});
    SetList(Route, {"River Road", "Hill Loop"});
    SetList(Weather, {"Sunny", "Rainy"});
    SetList(User1, {"Solo", "Club"});
    SetList(User2, {"Flat", "Windy"});
  }
  void TearDown() override {
    ReleaseChain();
    DataTest::TearDown();
  }

  // The list's values followed by its "Add New Option" entry.
  static void SetList(ListKind kind, std::initializer_list<const char*> values) {
    AttributeList& list = ListOf(kind);
    list = AttributeList{};
    int n = 0;
    for (const char* v : values) list.items[n++] = v;
    list.items[n++] = kAddNewOption;
    list.listCount = static_cast<uint8_t>(n);
  }

  // Appends a ride at the end of the chain (the tests add them in date order).
  RideRecord* AddRide(const RideValues& values) {
    RideRecord* ride = AllocateRide();
    *ride = RideRecord{};
    ride->rideDate = TextToDayNumber(values.date, MMDDYY);
    ride->miles = DoubleToReal6(values.miles);
    ride->hours = static_cast<uint8_t>(values.hours);
    ride->minutes = static_cast<uint8_t>(values.minutes);
    ride->bike = values.bike;
    ride->startLoc = values.startLoc;
    ride->finishLoc = values.finishLoc;
    ride->route = values.route;
    ride->weather = values.weather;
    ride->user1 = values.user1;
    ride->user2 = values.user2;
    ride->weight = values.weight;
    ride->pulse = values.pulse;
    LinkRideAtEnd(ride);
    rides.push_back(ride);
    return ride;
  }

  // `count` rides a day apart from December 1, 1992 on, all alike but the date.
  void AddRides(int count, RideValues values = {}) {
    for (int i = 0; i < count; ++i) {
      values.date = DayNumberToText(TextToDayNumber("12/01/92", MMDDYY) + static_cast<int>(rides.size()), MMDDYY);
      AddRide(values);
    }
  }

  void ReleaseChain() {
    RideRecord* ride = firstRide;
    while (ride != nullptr) {
      RideRecord* next = ride->nextRide;
      ReleaseRide(ride);
      ride = next;
    }
    firstRide = lastRide = currentRide = reportFrom = reportTo = nullptr;
    rides.clear();
  }

  std::vector<int> Marks() const {
    std::vector<int> marks;
    for (const RideRecord* ride : rides) marks.push_back(ride->reportMark);
    return marks;
  }

  // Runs `body` until the script runs out; false when it ended on its own.
  static bool StopsForInput(const std::function<void()>& body) {
    try {
      body();
    } catch (const ScriptEnded&) {
      return true;
    }
    return false;
  }

  std::vector<RideRecord*> rides;
  CapturePrinter printer;
  PrinterScope printerScope{&printer};
};

}  // namespace velomar
