// velomar summary: rides, miles, riding time and average speed per year,
// month or list item, and the total.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/units.h"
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

// Groups in order: years and months as they follow, list items in list order
// with the rides not defined last. `total` gets the sum over all of them.
std::vector<SummaryGroup> Summarise(const RideRecord* first, const SummaryRequest& request, SummaryGroup& total);

// Average speed in miles per hour; 0 without riding time.
double MilesPerHour(const SummaryGroup& group);

// In the rider's unit (displaySettings): in km, kilometres and km/h (CSV
// header group,rides,km,minutes,kmh).
void WriteSummaryText(std::FILE* out, const std::string& heading, const std::vector<SummaryGroup>& groups,
                      const SummaryGroup& total);
void WriteSummaryCsv(std::FILE* out, const std::vector<SummaryGroup>& groups, const SummaryGroup& total);

}  // namespace velomar
