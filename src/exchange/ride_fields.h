// The fields of a ride table, for its two readers (CSV, JSON): their names in
// order and the checks of their values, so that a row of either form is taken
// or refused alike, in the same words.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/list_kinds.h"
#include "exchange/ride_table.h"

namespace velomar::ride_fields {

inline constexpr size_t kFieldCount = 13;
inline constexpr size_t kDistanceColumn = 2;
inline constexpr size_t kHoursColumn = 3, kMinutesColumn = 4, kWeightColumn = 11, kPulseColumn = 12;
// Where each RideText stands in a row.
inline constexpr size_t kTextColumns[kRideTextCount] = {1, 5, 6, 7, 8, 9, 10};
// The fields of a row in order, each list's text under its list's column name.
inline constexpr std::array<std::string_view, kFieldCount> kFieldNames = [] {
  std::array<std::string_view, kFieldCount> names = {"date", {}, "miles", "hours", "minutes"};
  names[kWeightColumn] = "weight";
  names[kPulseColumn] = "pulse";
  for (const ListKind kind : kAllLists) names[kTextColumns[RideTextOf(kind)]] = DescriptorOf(kind).column;
  return names;
}();

// Each throws ExchangeError naming the row, the field and its value.
void ReadDate(TablePlace row, std::string_view text, int& year, int& month, int& day);
// Miles, from a miles value as they are, or from a km value.
double ReadMiles(TablePlace row, std::string_view text, bool km);
int Whole(TablePlace row, size_t column, std::string_view text, int low, int high);
// None for an empty text (not entered), else a whole number from 1 to `high`.
std::optional<int> ReadOptional(TablePlace row, size_t column, std::string_view text, int high);
// A row with its texts checked (throws RideTextRefusal's error).
RideRow CheckedRow(const RideRowView& view);

}  // namespace velomar::ride_fields
