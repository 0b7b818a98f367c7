// The activities table of a ride service's bulk export (activities.csv):
// one row per activity, columns known by their header names, of which some
// appear twice (the first Distance in the account's units, the second in
// metres).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_error.h"

namespace velomar {

inline constexpr std::string_view kStravaHeaderStart = "Activity ID,Activity Date,Activity Name,Activity Type";

// Whether the bytes start with that header (after a UTF-8 byte order mark).
bool IsStravaActivitiesTable(std::string_view bytes);

struct StravaActivity {
  int row = 0;  // the header is row 1
  std::string id, name, type, gear;
  std::string filename;  // the recorded file in the export, e.g. activities/123.fit.gz; empty: a manual entry
  bool cycling = false;  // the type is one of the bike's
  std::string sport;     // the type in words for a message, e.g. "running"
  // For a manual entry; none when the row has no readable value.
  std::optional<double> startUtc;       // Activity Date, seconds since 1970
  std::optional<double> metres;         // the Distance in metres
  std::optional<double> movingSeconds;  // the last Moving Time
  std::string problem;                  // why a value could not be read (empty: none)
};

// Every row. Throws ExchangeError (naming the row) when the table itself
// cannot be read: a quote out of place, a row with more fields than the
// header, a header without the columns the rows are read by.
std::vector<StravaActivity> ReadStravaActivities(std::string_view bytes);

// "Mar 3, 2020, 7:15:00 AM" (UTC) as seconds since 1970; none for another text.
std::optional<double> ParseStravaDate(std::string_view text);

}  // namespace velomar
