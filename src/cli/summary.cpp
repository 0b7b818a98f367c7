/*
 * Sums rides, miles and minutes by year, month or list item and writes the groups with a total as
 * aligned text or CSV. SummaryCommand turns the options into a request, feeds a SummaryFold block
 * by block while the journal is read, then passes the result of Groups to one of the two writers.
 * The fold carries its current group and span of days from one Add to the next, so a reading that
 * starts over needs a fresh fold. Sums stay in miles until a writer prints them.
 */
#include "cli/summary.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "base/program_exit.h"
#include "base/shown_text.h"
#include "base/units.h"
#include "cli/commands.h"
#include "cli/import_rules.h"
#include "core/journal.h"
#include "core/lists.h"
#include "exchange/ride_table.h"
#include "exchange/texts.h"

namespace velomar {

const char* const kNotDefinedGroup = "(not defined)";
const char* const kTotalGroup = "Total";

namespace {

// The range must lie inside the text; DateArgument checks the length before it calls this.
bool AllDigits(const std::string& text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Needs a range already passed by AllDigits, since std::stoi throws on text that does not start
// with a number.
int Number(const std::string& text, size_t from, size_t count) { return std::stoi(text.substr(from, count)); }

// Characters, not bytes: the names are UTF-8 and the columns are counted on screen.
size_t Width(const std::string& text) {
  size_t n = 0;
  // UTF-8 continuation bytes have 10 as their top bits and are skipped, so a two-byte letter such
  // as é counts once.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Stands in for printf's own padding, which counts bytes and would shift the columns after an
// accented name. A longer text is returned whole, not cut.
std::string PaddedRight(const std::string& text, size_t width) {
  const size_t w = Width(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}

// Hours run on past a day: 125 minutes give 2:05 and 1500 give 25:00.
std::string TimeText(long minutes) {
  return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
}

// Kept at file scope because PrintLoadNotice receives only the text; SummaryCommand points it at
// its own error stream before reading.
std::FILE* noticeStream = stderr;
void PrintLoadNotice(const std::string& text) { std::fprintf(noticeStream, "velomar: %s\n", text.c_str()); }

}  // namespace

std::optional<DayNumber> DateArgument(const std::string& text) {
  int year, month, day;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-' && AllDigits(text, 0, 4) && AllDigits(text, 5, 2) &&
      AllDigits(text, 8, 2)) {
    year = Number(text, 0, 4);
    month = Number(text, 5, 2);
    day = Number(text, 8, 2);
  } else if (text.size() == 8 && text[2] == '/' && text[5] == '/' && AllDigits(text, 0, 2) && AllDigits(text, 3, 2) &&
             AllDigits(text, 6, 2)) {
    // Two-digit years as the ride form reads them, in the rider's date order.
    const DateFormat format = RideDateFormat();
    if (!IsValidDate(text, format)) return std::nullopt;
    return TextToDayNumber(text, format);
  } else {
    return std::nullopt;
  }
  const DayNumber number = DayNumberOfCalendarDate(year, month, day);
  // Zero must not get through as a day, because a bound of 0 in a request means no bound at all.
  if (number == 0) return std::nullopt;
  return number;
}

namespace {

// The groups in key order, each with its name.
std::vector<SummaryGroup> Named(std::map<long, SummaryGroup>& groups, SummaryGrouping grouping,
                                const AttributeList& list) {
  std::vector<SummaryGroup> result;
  result.reserve(groups.size());
  for (auto& [key, group] : groups) {
    char name[32];
    if (grouping == SummaryGrouping::List) {
      // Item numbers start at 1 and the array at 0. The key above kListSlots is the one Add gives
      // to rides without a usable item, and being the largest it comes last.
      group.name = key > kListSlots ? kNotDefinedGroup : Cp437ToUtf8(list.items[key - 1]);
    } else if (key == 0) {
      group.name = "(no date)";
    } else if (grouping == SummaryGrouping::Year) {
      std::snprintf(name, sizeof name, "%04ld", key);
      group.name = name;
    } else {
      // Undoes the month key made in Add: 202403 becomes 2024-03.
      std::snprintf(name, sizeof name, "%04ld-%02ld", key / 100, key % 100);
      group.name = name;
    }
    result.push_back(std::move(group));
  }
  return result;
}

}  // namespace

SummaryFold::SummaryFold(const SummaryRequest& request)
    : request_(request), list_(attributeLists[request.list]), total_{kTotalGroup} {}

void SummaryFold::Add(const RideRecord* rides, size_t count) {
  // What changes from ride to ride is kept in locals while the rides are
  // added, where it stays in registers; the sums are added in ride order all
  // the same.
  SummaryGroup* into = into_;
  long lastKey = lastKey_;
  int64_t sameFrom = sameFrom_, sameTo = sameTo_;
  long totalRides = total_.rides, totalMinutes = total_.minutes;
  double totalMiles = total_.miles;
  for (const RideRecord* ride = rides; ride != rides + count; ++ride) {
    const DayNumber day = ride->rideDate;
    // Both bounds are inclusive and 0 leaves a side open. A ride with day 0 is therefore dropped
    // as soon as a lower bound is set, but passes when there is only an upper one.
    if (request_.from != 0 && day < request_.from) continue;
    if (request_.to != 0 && day > request_.to) continue;
    if (request_.grouping == SummaryGrouping::List) {
      const int item = ItemNumberOf(*ride, request_.list);
      // listCount is one past the last usable number: with a count of 4, items 1 to 3 keep their
      // own key and anything else shares kListSlots + 1.
      const int key = item >= 1 && item < list_.listCount ? item : kListSlots + 1;
      // Remembers the group of each item to spare the map lookup. The pointers stay good because
      // inserting into a std::map does not move its existing elements.
      SummaryGroup*& known = byItem_[key];
      if (known == nullptr) known = &groups_[key];
      into = known;
    } else if (day < sameFrom || day > sameTo) {
      const CalendarDate date = day > 0 ? DateOfDayNumber(day) : CalendarDate{0, 0, 0};
      if (day > 0) {
        // Every month has at least 28 days, so the 1st to the 28th surely share a key and need no
        // date conversion. For day number 100 falling on the 15th the span is 86 to 113. Days 29
        // to 31 lie outside it and are converted each time. The lower end stops at 1 because
        // smaller numbers count as undated.
        sameFrom = std::max<int64_t>(1, int64_t{day} - (date.day - 1));
        sameTo = int64_t{day} - (date.day - 1) + 27;
      } else {
        sameFrom = sameTo = day;
      }
      const long key = request_.grouping == SummaryGrouping::Year ? date.year : long{date.year} * 100 + date.month;
      // A new span often has the same key, as on the 29th of the same month; the current group
      // then stays and the map is not searched.
      if (key != lastKey) into = &groups_[key], lastKey = key;
    }
    const double miles = Real6ToDouble(ride->miles);
    const long minutes = long{ride->hours} * 60 + ride->minutes;
    ++into->rides;
    into->miles += miles;
    into->minutes += minutes;
    ++totalRides;
    totalMiles += miles;
    totalMinutes += minutes;
  }
  // Written back so that the next block goes on where this one ended, even in the middle of a
  // month.
  into_ = into;
  lastKey_ = lastKey;
  sameFrom_ = sameFrom, sameTo_ = sameTo;
  total_.rides = totalRides, total_.minutes = totalMinutes;
  total_.miles = totalMiles;
}

std::vector<SummaryGroup> SummaryFold::Groups(SummaryGroup& total) {
  total = total_;
  return Named(groups_, request_.grouping, list_);
}

double MilesPerHour(const SummaryGroup& group) {
  // A group without recorded time shows speed 0 instead of dividing by zero; 30 miles in 120
  // minutes give 15.
  return group.minutes > 0 ? group.miles * 60 / static_cast<double>(group.minutes) : 0;
}

namespace {

// The distance and speed shown: the sums stay in miles, as stored, and are
// converted as a whole.
double Distance(const SummaryGroup& g) { return ShownDistance(g.miles); }
// Miles per hour convert like a distance, since the hour is the same in both units.
double Speed(const SummaryGroup& g) { return ShownDistance(MilesPerHour(g)); }

}  // namespace

void WriteSummaryText(std::FILE* out, const std::string& heading, const std::vector<SummaryGroup>& groups,
                      const SummaryGroup& total) {
  constexpr size_t kNameWidth = 20;
  // The widths here and in the row below must change together, or the headings no longer stand
  // over their columns.
  std::fprintf(out, "%s %7s %12s %10s %8s\n", PaddedRight(heading, kNameWidth).c_str(), "Rides",
               UnitText("Miles", "Kilometres"), "Time", UnitText("mph", "km/h"));
  auto row = [&](const SummaryGroup& g) {
    std::fprintf(out, "%s %7ld %12.2f %10s %8.2f\n", PaddedRight(g.name, kNameWidth).c_str(), g.rides, Distance(g),
                 TimeText(g.minutes).c_str(), Speed(g));
  };
  for (const SummaryGroup& g : groups) row(g);
  row(total);
}

void WriteSummaryCsv(std::FILE* out, const std::vector<SummaryGroup>& groups, const SummaryGroup& total) {
  std::fputs(UnitText("group,rides,miles,minutes,mph\n", "group,rides,km,minutes,kmh\n"), out);
  auto row = [&](const SummaryGroup& g) {
    // Time is given as plain minutes, unlike the hours and minutes of the text form, while
    // distance and speed follow the unit named in the header line.
    std::fprintf(out, "%s,%ld,%.2f,%ld,%.2f\n", RideCsvWriter::Text(g.name).c_str(), g.rides, Distance(g), g.minutes,
                 Speed(g));
  };
  for (const SummaryGroup& g : groups) row(g);
  row(total);
}

int SummaryCommand(const CommandLine& line, const CommandStreams& streams) {
  SummaryRequest request;
  request.grouping = line.grouping;
  request.list = line.groupList;
  const std::pair<const std::optional<std::string>*, DayNumber*> bounds[] = {{&line.from, &request.from},
                                                                             {&line.to, &request.to}};
  for (const auto& [typed, day] : bounds) {
    // An option not given leaves the request's own default bound in place.
    if (!*typed) continue;
    const std::optional<DayNumber> parsed = DateArgument(**typed);
    if (!parsed)
      throw UsageError{std::string(typed == &line.from ? "--from" : "--to") + ": \"" + ShownText(**typed) +
                       "\" is not a date (YYYY-MM-DD or " + DateFormatName(RideDateFormat()) + ")"};
    *day = *parsed;
  }
  noticeStream = streams.err;
  // Each ride is added as it is read: a summary of any size holds nothing per
  // ride. A reading that mixed two changes is followed by another, summed anew.
  std::optional<SummaryFold> fold;
  // The first callback creates the fold and replaces it on a new reading. It must run before any
  // rides arrive and before Groups is called below, as both use the fold unchecked.
  ReadJournalRides(
      PrintLoadNotice, [&] { fold.emplace(request); },
      [&](const RideRecord* rides, size_t count) { fold->Add(rides, count); });
  SummaryGroup total;
  const std::vector<SummaryGroup> groups = fold->Groups(total);
  const std::string heading = line.grouping == SummaryGrouping::Year    ? "Year"
                              : line.grouping == SummaryGrouping::Month ? "Month"
                                                                        : DescriptorOf(line.groupList).name;
  errno = 0;
  if (line.format == "csv")
    WriteSummaryCsv(streams.out, groups, total);
  else
    WriteSummaryText(streams.out, heading, groups, total);
  // A closed or full standard output ends with the system's reason.
  if (std::fflush(streams.out) != 0 || std::ferror(streams.out)) {
    // Copied at once, before building the exception's strings can change errno.
    const int error = errno;
    throw RunTimeError("writing", "standard output", error != 0 ? std::strerror(error) : "the output was refused");
  }
  return 0;
}

}  // namespace velomar
