// The seven attribute lists and what each is called wherever it is named: on
// the screen, on disk, on the command line and in the ride table. Here, below
// both the core and the formats of other tools, so that each takes a list's
// names from one place. (Which byte of a ride holds a list's item is the
// core's: ItemFieldOf in core/rides.h.)
#pragma once
#include <cstdint>
#include <iterator>

namespace velomar {

enum ListKind : uint8_t { Bike = 1, Start = 2, Finish = 3, Route = 4, Weather = 5, User1 = 6, User2 = 7 };

// Every list in list order: for (const ListKind kind : kAllLists).
inline constexpr ListKind kAllLists[] = {Bike, Start, Finish, Route, Weather, User1, User2};

constexpr bool IsListKind(int kind) { return kind >= Bike && kind <= User2; }

struct ListDescriptor {
  ListKind kind;
  const char* name;      // in messages and the summary's group column: "Start"
  const char* title;     // of the list maintenance screen: "Start Loc."
  const char* fileName;  // in the data folder: "Starts.VM"
  const char* option;    // on the command line: import --start, summary --by start
  const char* column;    // of the ride table (CSV header and JSON key): "start"
};

inline constexpr ListDescriptor kListDescriptors[] = {
    {Bike, "Bike", "Bike", "Bike.VM", "bike", "bike"},
    {Start, "Start", "Start Loc.", "Starts.VM", "start", "start"},
    {Finish, "Finish", "Finish Loc.", "Finishes.VM", "finish", "finish"},
    {Route, "Route", "Route", "Routes.VM", "route", "route"},
    {Weather, "Weather", "Weather", "Weather.VM", "weather", "weather"},
    {User1, "User1", "User1", "User1.VM", "user1", "user1"},
    {User2, "User2", "User2", "User2.VM", "user2", "user2"},
};

constexpr const ListDescriptor& DescriptorOf(ListKind kind) { return kListDescriptors[kind - 1]; }

static_assert(std::size(kListDescriptors) == std::size(kAllLists));
static_assert([] {
  for (const ListKind kind : kAllLists)
    if (DescriptorOf(kind).kind != kind) return false;
  return true;
}());

}  // namespace velomar
