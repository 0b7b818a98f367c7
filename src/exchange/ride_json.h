// The ride table as JSON, as export --format json writes it, read back: an
// array of objects with the CSV's keys (`km` in place of `miles` for a rider
// who reads kilometres), each ride checked as a CSV row is.
#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "exchange/ride_table.h"

namespace velomar {

// Whether the bytes start a JSON ride table: an array whose first object has
// a ride's keys, each once, in any order; or an empty array, all an export
// of no ride is (other tools write one too).
bool StartsWithRideJson(std::string_view bytes);
bool IsEmptyJsonArray(std::string_view bytes);

// Reads a JSON ride table ride by ride without keeping any, handing each to
// `take`; its texts last until the next. Values are checked as a CSV row's
// (texts are the caller's to check, RideTextRefusal). Throws ExchangeError
// naming the ride, "ride 3: ..." for the third object.
void ReadRideJson(std::string_view bytes, const std::function<void(const RideRowView&)>& take);

// The whole table, texts checked too.
std::vector<RideRow> ReadRideJsonRows(std::string_view bytes);

}  // namespace velomar
