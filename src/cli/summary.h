// velomar summary: rides, miles, riding time and average speed per year,
// month or list item, and the total.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "cli/command_line.h"
#include "core/rides.h"

namespace velomar {

struct SummaryGroup {
  std::string name;  // UTF-8
  long rides = 0;
  double miles = 0;
  long minutes = 0;
};

struct SummaryRequest {
  SummaryGrouping grouping = SummaryGrouping::Year;
  ListKind list = Bike;
  DayNumber from = 0;  // 0: from the first ride
  DayNumber to = 0;    // 0: to the last ride
};

// The name of the group of rides whose attribute is not defined.
extern const char* const kNotDefinedGroup;  // "(not defined)"
extern const char* const kTotalGroup;       // "Total"

// A date as typed after --from or --to: YYYY-MM-DD, or the short date of the
// rider's date order (displaySettings: MM/DD/YY, or DD/MM/YY in dmy). None
// when it is neither.
std::optional<DayNumber> DateArgument(const std::string& text);

// The groups of a summary as its rides are added one at a time, in any order;
// nothing is held per ride. The lists are loaded before the first ride.
class SummaryFold {
 public:
  explicit SummaryFold(const SummaryRequest& request);
  // Its groups point into itself.
  SummaryFold(const SummaryFold&) = delete;
  SummaryFold& operator=(const SummaryFold&) = delete;

  // Counts each of the `count` rides that is within the request's dates.
  void Add(const RideRecord* rides, size_t count);
  // Once every ride is added: the groups in order, years and months as they
  // follow, list items in list order with the rides not defined last; `total`
  // gets the sum over all of them.
  std::vector<SummaryGroup> Groups(SummaryGroup& total);

 private:
  SummaryRequest request_;
  const AttributeList& list_;
  // Keys sort in the order the groups are shown; a list's rides without a
  // real item share the key after the last slot.
  std::map<long, SummaryGroup> groups_;
  SummaryGroup total_;
  // The map is asked once per item, and for dates only when the key changes:
  // rides come in date order, so most share the last ride's year and month.
  // Its groups stay where they are as it grows.
  SummaryGroup* byItem_[kListSlots + 2] = {};
  SummaryGroup* into_ = nullptr;
  long lastKey_ = -1;
  // The days known to share the last date's year and month: from the first of
  // its month, 28 days (no month is shorter). A date is converted only for a
  // ride outside them, in date order about once a month.
  int64_t sameFrom_ = 1, sameTo_ = 0;
};

// Average speed in miles per hour; 0 without riding time.
double MilesPerHour(const SummaryGroup& group);

// In the rider's unit (displaySettings): in km, kilometres and km/h (CSV
// header group,rides,km,minutes,kmh).
void WriteSummaryText(std::FILE* out, const std::string& heading, const std::vector<SummaryGroup>& groups,
                      const SummaryGroup& total);
void WriteSummaryCsv(std::FILE* out, const std::vector<SummaryGroup>& groups, const SummaryGroup& total);

}  // namespace velomar
