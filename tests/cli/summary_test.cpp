/*
 * Runs ride summaries from in-memory records through to printed CSV and text, then the summary
 * command against files another process is rewriting, and last the reading of date arguments.
 * Chain() replaces the global ride list, Summarise() feeds it ride by ride to a SummaryFold, and
 * the groups and total are compared directly or after Written() has captured a writer's output.
 * The tests share global state: the ride chain, the bike list and displaySettings. A test
 * therefore sets list names and the unit before it summarises or prints.
 */
#include "cli/summary.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/units.h"
#include "cli/commands.h"
#include "cli/import_rules.h"
#include "core/journal.h"
#include "rides/ride_fixtures.h"

namespace velomar {

namespace {

// bike is a place in the bike list counted from 1, so 1 means items[0]; 0 names no entry.
struct RideValues {
  int year, month, day;
  double miles;
  int hours, minutes;
  uint8_t bike;
};

class SummaryTest : public DataTest {
 protected:
  // The "add new" entry is counted in listCount although it is no bike. With a count of 3, only
  // numbers 1 and 2 are defined, and a ride on 3 belongs under "(not defined)".
  void SetUp() override {
    DataTest::SetUp();
    AttributeList& bikes = ListOf(Bike);
    bikes.items[0] = "Road";
    bikes.items[1] = "Mountain";
    bikes.items[2] = kAddNewOption;
    bikes.listCount = 3;
  }
  // Rides come from the ride store (AllocateRide), as a load makes them.
  void Chain(const std::vector<RideValues>& values) {
    // Without this a second call would append to the earlier rides instead of replacing them, and
    // the totals would grow with each call.
    FreeAllRides();
    for (const RideValues& v : values) {
      RideRecord* r = AllocateRide();
      // A failed ASSERT leaves only this helper; the calling test goes on with the rides linked so
      // far.
      ASSERT_NE(r, nullptr);
      r->rideDate = DayNumberOfCalendarDate(v.year, v.month, v.day);
      r->miles = DoubleToReal6(v.miles);
      r->hours = static_cast<uint8_t>(v.hours);
      r->minutes = static_cast<uint8_t>(v.minutes);
      r->bike = v.bike;
      LinkRideAtEnd(r);
    }
  }
  const RideRecord* First() const { return firstRide; }
};

// The groups of the rides of a chain, handed to the fold one at a time.
std::vector<SummaryGroup> Summarise(const RideRecord* first, const SummaryRequest& request, SummaryGroup& total) {
  SummaryFold fold(request);
  for (const RideRecord* ride = first; ride != nullptr; ride = ride->nextRide) fold.Add(ride, 1);
  // Groups() does two jobs: it returns the groups and fills the caller's total. When first is null
  // the loop adds nothing, and both come from an untouched fold.
  return fold.Groups(total);
}

// name is borrowed, not copied, so the text it points to must outlive the comparison.
struct Expected {
  const char* name;
  long rides;
  double miles;
  long minutes;
};

void ExpectGroups(const std::vector<SummaryGroup>& groups, const std::vector<Expected>& expected) {
  // The sizes must match before the loop, which indexes both vectors with the same i.
  ASSERT_EQ(groups.size(), expected.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(groups[i].name, expected[i].name);
    EXPECT_EQ(groups[i].rides, expected[i].rides);
    // The miles in these tests are whole or half numbers, whose sums a double holds exactly, so no
    // rounding blurs the comparison.
    EXPECT_DOUBLE_EQ(groups[i].miles, expected[i].miles);
    EXPECT_EQ(groups[i].minutes, expected[i].minutes);
  }
}

// Together the five rides make 10 + 20 + 5 + 7.5 + 2.5 = 45 miles and 30 + 60 + 30 + 30 + 10 = 160
// minutes.
const std::vector<RideValues> kRides = {
    {2015, 12, 31, 10, 0, 30, 1},
    {2016, 1, 1, 20, 1, 0, 2},
    {2016, 1, 15, 5, 0, 30, 3},  // the "Add New Option" entry: not defined
    {2016, 2, 1, 7.5, 0, 30, 1},
    {2016, 2, 2, 2.5, 0, 10, 0},  // a number outside the list (damaged file): not defined either
};

// The two undefined bikes, 3 and 0, share one group: 5 + 2.5 = 7.5 miles and 30 + 10 = 40 minutes.
// The range case keeps 1 January, 15 January and 1 February: 20 + 5 + 7.5 = 32.5 miles in 60 + 30
// + 30 = 120 minutes.
TEST_F(SummaryTest, GroupsByYearMonthAndItemWithTheirTotals) {
  Chain(kRides);
  const struct {
    const char* what;
    SummaryRequest request;
    std::vector<Expected> groups;
    Expected total;
  } cases[] = {
      {"year", {SummaryGrouping::Year}, {{"2015", 1, 10, 30}, {"2016", 4, 35, 130}}, {"Total", 5, 45, 160}},
      {"month",
       {SummaryGrouping::Month},
       {{"2015-12", 1, 10, 30}, {"2016-01", 2, 25, 90}, {"2016-02", 2, 10, 40}},
       {"Total", 5, 45, 160}},
      {"bike, in list order, not defined last",
       {SummaryGrouping::List, Bike},
       {{"Road", 2, 17.5, 60}, {"Mountain", 1, 20, 60}, {"(not defined)", 2, 7.5, 40}},
       {"Total", 5, 45, 160}},
      {"from and to include their days",
       {SummaryGrouping::Year, Bike, DayNumberOfCalendarDate(2016, 1, 1), DayNumberOfCalendarDate(2016, 2, 1)},
       {{"2016", 3, 32.5, 120}},
       {"Total", 3, 32.5, 120}},
      {"nothing in the range",
       {SummaryGrouping::Month, Bike, DayNumberOfCalendarDate(2017, 1, 1), 0},
       {},
       {"Total", 0, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SummaryGroup total;
    ExpectGroups(Summarise(First(), k.request, total), k.groups);
    // The total passes through the same comparison as a list of one, so its name is checked as
    // well as its sums.
    ExpectGroups({total}, {k.total});
  }
}

TEST_F(SummaryTest, EmptyJournalHasOnlyAZeroTotal) {
  SummaryGroup total;
  EXPECT_TRUE(Summarise(nullptr, {}, total).empty());
  EXPECT_EQ(total.rides, 0);
  // With no minutes to divide by, the speed must be a plain 0, not a NaN or infinity.
  EXPECT_EQ(MilesPerHour(total), 0);
}

std::string Written(void (*write)(std::FILE*, const std::vector<SummaryGroup>&, const SummaryGroup&),
                    const std::vector<SummaryGroup>& groups, const SummaryGroup& total) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  write(out, groups, total);
  // The stream has to be closed before data and size are read, for only a flush or close brings
  // them up to date. The buffer then belongs to the caller, hence the free() after the copy.
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

// Speed is miles * 60 / minutes: 7.5 miles in 40 minutes give 11.25, and 45 in 160 give 16.875,
// printed as 16.88. A name holding a comma or a quote is wrapped in quotes, with its inner quotes
// doubled.
TEST_F(SummaryTest, CsvQuotesNamesAndGivesMinutesAndSpeed) {
  ListOf(Bike).items[1] = "Old, \"Red\"";
  Chain(kRides);
  SummaryGroup total;
  const auto groups = Summarise(First(), {SummaryGrouping::List, Bike}, total);
  EXPECT_EQ(Written(WriteSummaryCsv, groups, total),
            "group,rides,miles,minutes,mph\n"
            "Road,2,17.50,60,17.50\n"
            "\"Old, \"\"Red\"\"\",1,20.00,60,20.00\n"
            "(not defined),2,7.50,40,11.25\n"
            "Total,5,45.00,160,16.88\n");
}

TEST_F(SummaryTest, TextColumnsLineUpWhateverTheNames) {
  ListOf(Bike).items[0] = "Vélo de route";  // UTF-8 wider in bytes than on screen
  Chain(kRides);
  SummaryGroup total;
  const auto groups = Summarise(First(), {SummaryGrouping::List, Bike}, total);
  // The lambda supplies the heading "Bike" and captures nothing, which lets it convert to the
  // plain function pointer Written() takes.
  const std::string text = Written([](std::FILE* out, const std::vector<SummaryGroup>& g,
                                      const SummaryGroup& t) { WriteSummaryText(out, "Bike", g, t); },
                                   groups, total);
  // Every line ends at the same column: the speed is right-aligned.
  size_t start = 0, width = std::string::npos;
  int lines = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    size_t chars = 0;
    // Continuation bytes of UTF-8 have the top bits 10 and are left out, so the two bytes of "é"
    // count as one column.
    for (const char c : line) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (width == std::string::npos) width = chars;
    EXPECT_EQ(chars, width) << line;
    start = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 5);  // heading, three groups, total
  EXPECT_NE(text.find("Total                      5        45.00       2:40    16.88"), std::string::npos) << text;
}

// Every day from 1 January 1900 (day 0, no date) through 1905, then the same
// days backwards and shuffled: each ride lands in the month and year its own
// date has, whatever order the chain is in.
TEST_F(SummaryTest, EveryDayFallsInItsOwnMonthInAnyOrder) {
  std::vector<DayNumber> days;
  for (DayNumber d = 0; d <= 2200; ++d) days.push_back(d);
  // The loop ends only because DayNumber is signed: d has to reach -1.
  for (DayNumber d = 2200; d >= 0; --d) days.push_back(d);
  // 977 and 2201 have no common factor, so the products modulo 2201 visit each day from 0 to 2200
  // exactly once, in scattered order.
  for (DayNumber d = 0; d <= 2200; ++d) days.push_back((d * 977) % 2201);
  FreeAllRides();
  for (const DayNumber d : days) {
    RideRecord* r = AllocateRide();
    ASSERT_NE(r, nullptr);
    r->rideDate = d;
    // Miles run from 1 to 7 with the day, so a ride put in the wrong month tends to show in the
    // miles as well as in the count. The minutes are not set here; the 60 per ride expected below
    // relies on AllocateRide() leaving them at zero.
    r->miles = DoubleToReal6(1 + d % 7);
    r->hours = 1;
    LinkRideAtEnd(r);
  }
  for (const SummaryGrouping grouping : {SummaryGrouping::Month, SummaryGrouping::Year}) {
    std::map<std::string, Expected> expected;
    for (const DayNumber d : days) {
      char name[16] = "(no date)";
      if (d > 0) {
        const CalendarDate date = DateOfDayNumber(d);
        if (grouping == SummaryGrouping::Month)
          std::snprintf(name, sizeof name, "%04d-%02d", date.year, date.month);
        else
          std::snprintf(name, sizeof name, "%04d", date.year);
      }
      // A new key starts with zero sums and a null name; the name is filled in when the map is
      // copied out.
      Expected& e = expected[name];
      e.rides += 1, e.miles += 1 + d % 7, e.minutes += 60;
    }
    std::vector<Expected> inOrder;
    // The map sorts by name, and zero-padded years and months sort as text in date order. Binding
    // by reference matters: c_str() points into the map's own keys, which live until this pass of
    // the loop ends.
    for (auto& [name, e] : expected) inOrder.push_back({name.c_str(), e.rides, e.miles, e.minutes});
    // "(no date)" sorts first as a name and as the key 0.
    SummaryGroup total;
    ExpectGroups(Summarise(First(), {grouping}, total), inOrder);
  }
}

// In km the sums stay miles until they are shown: kilometres and km/h from
// them, the headings and the CSV header say so.
TEST_F(SummaryTest, KilometresWhereTheRiderReadsThem) {
  displaySettings.unit = DistanceUnit::Km;
  Chain(kRides);
  SummaryGroup total;
  const auto groups = Summarise(First(), {SummaryGrouping::List, Bike}, total);
  const std::string csv = Written(WriteSummaryCsv, groups, total);
  const std::string text = Written([](std::FILE* out, const std::vector<SummaryGroup>& g,
                                      const SummaryGroup& t) { WriteSummaryText(out, "Bike", g, t); },
                                   groups, total);
  // Speeds come from the unrounded distance: 7.5 miles are 12.07008 km, and over 40 minutes that
  // is 18.10512, shown as 18.11.
  EXPECT_EQ(csv,
            "group,rides,km,minutes,kmh\n"
            "Road,2,28.16,60,28.16\n"
            "Mountain,1,32.19,60,32.19\n"
            "(not defined),2,12.07,40,18.11\n"
            "Total,5,72.42,160,27.16\n");
  EXPECT_EQ(text.substr(0, text.find('\n')), "Bike                   Rides   Kilometres       Time     km/h") << text;
  EXPECT_NE(text.find("Total                      5        72.42       2:40    27.16"), std::string::npos) << text;
}

// Runs the whole command, so its figures come from the saved journal and not from the chain this
// process holds in memory.
std::string SummaryByBike() {
  CommandLine line;
  line.command = Command::Summary;
  line.format = "csv";
  line.grouping = SummaryGrouping::List;
  line.groupList = Bike;
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  SummaryCommand(line, {out, stderr, false});
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

// A writer commits the journal back and forth between two states in which
// every ride is on the bike X: X first and the rides on 1, 10 miles each; or X
// second and the rides on 2, 20 miles each. A summary read while a commit
// lands reads again: it never shows a ride on Y, nor more rides than there
// are.
TEST_F(SummaryTest, AWriterCommittingMeanwhileMakesTheSummaryReadAgain) {
  // Bike number 1 + state points at X in both states. A list from one state read with rides from
  // the other would therefore name Y, and that gives a mixed read away.
  const auto save = [this](int state) {
    FillList(Bike, {state ? "Y" : "X", state ? "X" : "Y"});
    const auto bike = static_cast<uint8_t>(1 + state);
    const double miles = state ? 20 : 10;
    Chain({{2020, 1, 1, miles, 1, 0, bike},
           {2020, 1, 2, miles, 1, 0, bike},
           {2020, 1, 3, miles, 1, 0, bike},
           {2020, 1, 4, miles, 1, 0, bike}});
    SaveListsAndRides({Bike});
  };
  std::string states[2];
  // State 0 is saved last, so the child's first commit, of state 1, already changes the files.
  for (int state : {1, 0}) {
    save(state);
    states[state] = SummaryByBike();
  }
  EXPECT_EQ(states[0], "group,rides,miles,minutes,mph\nX,4,40.00,240,10.00\nTotal,4,40.00,240,10.00\n");
  EXPECT_EQ(states[1], "group,rides,miles,minutes,mph\nX,4,80.00,240,20.00\nTotal,4,80.00,240,20.00\n");
  // After the fork each process has its own copy of the lists and rides; the two meet only in the
  // files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child never leaves this loop, so it cannot run on into the checks below or the test's
  // clean-up.
  if (child == 0)
    for (int state = 1;; state ^= 1) save(state);
  int firstSeen = 0;
  for (int read = 0; read < 300; ++read) {
    const std::string shown = SummaryByBike();
    if (shown != states[0] && shown != states[1]) {
      ADD_FAILURE() << "read " << read << ":\n" << shown;
      // A break, not a return, so that the child is still killed and waited for.
      break;
    }
    firstSeen += shown == states[0];
  }
  kill(child, SIGKILL);
  // Once the child is reaped, no writer can touch the files while the test cleans up.
  waitpid(child, nullptr, 0);
  // The split between the states depends on timing, so it is printed and not checked.
  std::printf("300 summaries during commits: %d of the first state, %d of the second\n", firstSeen, 300 - firstSeen);
}

// `text` after --from or --to reads as the day year-month-day; a year of 0:
// it is refused.
void ExpectDateArgument(const char* text, int year, int month, int day) {
  SCOPED_TRACE(text);
  const std::optional<DayNumber> got = DateArgument(text);
  if (year == 0) {
    EXPECT_FALSE(got);
  } else {
    // Stops here on an empty result, which the next line would otherwise dereference.
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, DayNumberOfCalendarDate(year, month, day));
  }
}

TEST(DateArgument, ShortDatesInTheRidersOrder) {
  // This test has no fixture, so it puts the global settings back itself. A failed ASSERT in
  // ExpectDateArgument() returns only from that helper, and the restore is still reached.
  const DisplaySettings before = displaySettings;
  const struct {
    DateOrder order;
    const char* text;
    int year, month, day;  // 0: refused
  } cases[] = {
      {DateOrder::Dmy, "25/03/20", 2020, 3, 25},
      {DateOrder::Dmy, "03/04/20", 2020, 4, 3},
      {DateOrder::Dmy, "29/02/16", 2016, 2, 29},
      {DateOrder::Dmy, "2020-03-25", 2020, 3, 25},  // ISO whatever the order
      {DateOrder::Dmy, "03/25/20", 0, 0, 0},
      {DateOrder::Dmy, "29/02/15", 0, 0, 0},
      {DateOrder::Mdy, "03/04/20", 2020, 3, 4},
      {DateOrder::Mdy, "25/03/20", 0, 0, 0},
      {DateOrder::Mdy, "2020-03-25", 2020, 3, 25},
  };
  for (const auto& k : cases) {
    // The order decides how "03/04/20" reads: 3 April under Dmy, 4 March under Mdy. A date
    // impossible in the chosen order, such as "25/03/20" under Mdy, is refused and not tried the
    // other way round.
    displaySettings.dates = k.order;
    ExpectDateArgument(k.text, k.year, k.month, k.day);
  }
  displaySettings = before;
}

// Two-digit years turn over between 77 and 78: "12/31/77" is 2077 and "01/01/78" is 1978. The
// short dates here are month first, so the cases need displaySettings.dates to be Mdy when the
// test starts.
TEST(DateArgument, TakesIsoAndTheRideFormsShortDate) {
  const struct {
    const char* text;
    int year, month, day;  // 0: refused
  } cases[] = {
      {"2016-02-29", 2016, 2, 29},
      {"1978-01-01", 1978, 1, 1},
      {"02/29/16", 2016, 2, 29},
      {"12/31/77", 2077, 12, 31},
      {"01/01/78", 1978, 1, 1},
      {"2015-02-29", 0, 0, 0},
      {"2016-13-01", 0, 0, 0},
      {"2016-1-01", 0, 0, 0},
      {"2/29/16", 0, 0, 0},
      {"02/30/16", 0, 0, 0},
      {"", 0, 0, 0},
      {"2016-02-29x", 0, 0, 0},
      {"20160229", 0, 0, 0},
      {"1899-12-31", 0, 0, 0},
  };
  for (const auto& k : cases) ExpectDateArgument(k.text, k.year, k.month, k.day);
}

}  // namespace

}  // namespace velomar
