/*
 * Runs the text reports on scripted keys and checks what lands in the screen cells and in the
 * bytes the captured printer receives. A test adds rides, queues the answers to the selection, and
 * then takes one of two paths. StopsForInput runs the report until it wants a key that was not
 * queued, so that the screen can be read at that point, while RunReport queues enough keys to go
 * through to the print answer. Keys must be queued before the report starts, and each run uses
 * them up, so a second run needs the selection typed again. Printed jobs are cut into lines and
 * pages before they are compared.
 */
#include "reports/text_reports.h"

#include <ostream>
#include <sstream>

#include "base/program_exit.h"
#include "base/units.h"
#include "report_fixture.h"
#include "screen/screen.h"
#include "support/case_names.h"

namespace velomar {

namespace {

// Every printed line ends in these two bytes, and PaperLines splits on them.
const std::string kCrLf = "\r\n";
// The form feed has a CR LF of its own, so PaperLines yields it as a separate line holding just
// "\f".
const std::string kFormFeed = "\f\r\n";
// This is the title with month-first dates. It relies on the fixture's date being December 19,
// 1992.
const std::string kPaperTitle = "           Velomar V2.2 - Report Date Saturday December 19, 1992";

// The heading is 67 characters long, the width the tests read from column 2 of row 2. The paper
// heading is the same text with two more blanks in front, and the two must change together.
const std::string kMileageScreenHeading = "       Date     Bicycle Ridden       Miles  Time      Total Mileage";
const std::string kMileagePaperHeading = "         Date     Bicycle Ridden       Miles  Time      Total Mileage";

// Adds the key scripts for the ride selection and the helpers that cut screen rows and print jobs
// into comparable pieces.
class TextReportTest : public ReportTest {
 protected:
  // Keys that answer the selection with every ride.
  void AllRides() { console.Type("Y"); }
  // Keys that mark only the rides on the first bike.
  void FirstBikeOnly() {
    // N turns down "every ride", and seven choices follow. Enter takes the first entry of the
    // first one, the bike, and the six Escs leave the others open. The closing NN leaves the start
    // and the end of the range open. Rides added with bike 2 therefore stay unmarked.
    console.Type("N");
    console.Key(KeyEnter);
    for (int i = 0; i < 6; ++i) console.Key(KeyEsc);
    console.Type("NN");
  }

  // Runs the report to its end, with one key per screen page and the print answer.
  void RunReport(const std::string& kind, int screenPages, const char* printAnswer) {
    // The page count must be exact, as each page takes one key before the print question comes up.
    for (int i = 0; i < screenPages; ++i) console.Key(KeySpace);
    console.Type(printAnswer);
    ShowTextReport(kind);
    // A key left over means that the report had fewer pages or questions than the test expected.
    // The screen dump shows where it ended.
    EXPECT_EQ(console.Pending(), 0u) << ScreenDump();
  }

  // The screen line of a ride: five blanks in front on screen.
  static std::string ScreenRow(int row) { return TextAt(2, row, 78); }
  // Screen rows come back padded to the width asked for, so trailing blanks are dropped before
  // comparing. A row of blanks becomes an empty string.
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  // The paper lines of a job (CR LF taken off), form feed lines kept as "\f".
  static std::vector<std::string> PaperLines(const std::string& bytes) {
    // For "a\r\n\f\r\n" the first search ends at 1 and gives "a", the next starts at 3 and gives
    // "\f", and then start is 6, the size, and the loop stops. An empty job gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find(kCrLf, start);
      if (end == std::string::npos) {
        // A last piece without its CR LF is kept but marked, so that it cannot match an expected
        // line by accident.
        lines.push_back(bytes.substr(start) + "<no CR LF>");
        break;
      }
      lines.push_back(bytes.substr(start, end - start));
      // Steps over both bytes of the CR LF.
      start = end + 2;
    }
    return lines;
  }

  // The pages of a job, each without its closing form feed line.
  static std::vector<std::vector<std::string>> PaperPages(const std::string& bytes) {
    // Begins with one open page, and each form feed opens another. The lines a, \f, b, \f thus
    // give the pages {a}, {b} and an empty one, which is dropped at the end.
    std::vector<std::vector<std::string>> pages(1);
    for (const std::string& line : PaperLines(bytes)) {
      if (line == "\f")
        pages.emplace_back();
      else
        pages.back().push_back(line);
    }
    // This has to be an EXPECT, since a failed ASSERT returns without a value and this function
    // returns the pages. Lines after the last form feed fail here and are then dropped with their
    // page.
    EXPECT_TRUE(pages.back().empty()) << "the job does not end with a form feed";
    pages.pop_back();
    return pages;
  }
};

// ---- the lines of each kind ------------------------------------------------------

struct LineCase {
  // CaseName turns this text into the test's name, so it must differ from case to case.
  const char* what;
  const char* kind;
  std::vector<RideValues> rides;
  std::vector<std::string> lines;  // the ride lines as built, without the blanks in front
  // Left out of a case, this means miles and month first.
  DisplaySettings settings{};
};

const DisplaySettings kKmDmy{DistanceUnit::Km, DateOrder::Dmy};

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay in the same
// namespace as the struct. The same goes for the other PrintTo functions below.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << "the " << c.kind << " report of " << Counted(c.rides.size(), "ride") << " in "
      << (c.settings.unit == DistanceUnit::Km ? "km" : "miles")
      << (c.settings.dates == DateOrder::Dmy ? ", day first" : ", month first");
}

class ReportLineTest : public TextReportTest, public ::testing::WithParamInterface<LineCase> {};

// Leaves the bike at its default, which the reports show as Trek. Dates are given month first
// whatever the display setting is.
RideValues Ride(const char* date, double miles, int hours, int minutes) {
  RideValues values;
  values.date = date;
  values.miles = miles;
  values.hours = hours;
  values.minutes = minutes;
  return values;
}

// Works on its own copy, so it can wrap a call to Ride. The narrow types let a case reach the
// limits of the stored fields, such as a weight of -32768 or a pulse of 255.
RideValues WithBody(RideValues values, int16_t weight, uint8_t pulse, uint8_t bike) {
  values.weight = weight;
  values.pulse = pulse;
  values.bike = bike;
  return values;
}

// The same lines on the screen (after five blanks, from row 3) and on paper
// (after seven blanks, below the four heading lines), with the same totals.
TEST_P(ReportLineTest, ScreenAndPaperLines) {
  const LineCase& c = GetParam();
  // The settings must be in place before the report runs, because they decide the unit and the
  // date order of the lines.
  displaySettings = c.settings;
  for (const RideValues& values : c.rides) AddRide(values);

  AllRides();
  // The selection's Y is the only key queued, so the report stops on its first page with the lines
  // still on screen.
  ASSERT_TRUE(StopsForInput([&] { ShowTextReport(c.kind); }));
  for (size_t i = 0; i < c.lines.size(); ++i) {
    // Both sides are trimmed because the screen row is padded to 78 characters. The paper lines
    // below are compared exactly, trailing blanks included.
    EXPECT_EQ(Trimmed(ScreenRow(3 + static_cast<int>(i))), Trimmed("     " + c.lines[i])) << "row " << 3 + i;
  }

  // The first run used up its Y, so the selection is answered again for the run that prints.
  AllRides();
  RunReport(c.kind, 1, "Y");
  ASSERT_EQ(printer.jobs.size(), 1u);
  const auto pages = PaperPages(printer.OnlyJob());
  ASSERT_EQ(pages.size(), 1u);
  // Stops the test on a wrong line count, as the loop below indexes the page by the expected
  // lines.
  ASSERT_EQ(pages[0].size(), 4 + c.lines.size());
  for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(pages[0][4 + i], "       " + c.lines[i]);
}

// Worked values: 1:30 and 0:45 add up to 2:15. For speed, 20 miles in 1:20 is 15.000, and the
// average is all miles over all time, (10 + 20) / 1:20 = 22.500, then 40 / 1:20 = 30.000 after a
// third ride without a time. A damaged time of 255 hours and 255 minutes shows only two digits of
// each, 25:25, while the total counts it in full: 15555 minutes, or 259:15.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportLineTest,
    ::testing::Values(
        LineCase{"mileage with its running total",
                 "Mileage",
                 {Ride("12/01/92", 10, 1, 0), Ride("12/02/92", 12.5, 0, 45), Ride("12/03/92", 7.25, 0, 30)},
                 {"12/01/92  Trek                  10.00  01:00           10.00",
                  "12/02/92  Trek                  12.50  00:45           22.50",
                  "12/03/92  Trek                   7.25  00:30           29.75"}},
        LineCase{"hours with their running total",
                 "Hours",
                 {Ride("12/01/92", 15, 1, 30), Ride("12/02/92", 9, 0, 45)},
                 {"12/01/92  Trek                  15.00  01:30         1:30",
                  "12/02/92  Trek                   9.00  00:45         2:15"}},
        // No time yet: the average stays 0; a ride without a time still raises it later.
        LineCase{"speed of a ride without a time stays 0",
                 "Speed",
                 {Ride("12/01/92", 10, 0, 0), Ride("12/02/92", 20, 1, 20), Ride("12/03/92", 10, 0, 0)},
                 {"12/01/92  Trek                  10.00  00:00        0.000        0.000",
                  "12/02/92  Trek                  20.00  01:20       15.000       22.500",
                  "12/03/92  Trek                  10.00  00:00        0.000       30.000"}},
        LineCase{"weight and pulse on their bikes",
                 "Weight",
                 {WithBody(Ride("12/01/92", 10, 1, 0), 165, 60, 2), WithBody(Ride("12/02/92", 10, 1, 0), 0, 0, 3)},
                 {"12/01/92  Bianchi               10.00  01:00       165            60",
                  "12/02/92  Cannondale            10.00  01:00         0             0"}},
        // Miles of 1000 and more are cut to the six characters of the column.
        LineCase{"mileage of 1000 and more cut to the column",
                 "Mileage",
                 {Ride("12/01/92", 1234.5, 9, 5), Ride("12/02/92", 10000, 99, 59)},
                 {"12/01/92  Trek                 1234.5  09:05         1234.50",
                  "12/02/92  Trek                 10000.  99:59        11234.50"}},
        // A damaged file's distance, and its speed, keep to their columns as well.
        LineCase{"speed of a damaged ride keeps to its columns",
                 "Speed",
                 {WithBody(Ride("12/01/92", 1.7e38, 0, 1), -32768, 255, 1)},
                 {"12/01/92  Trek                 170000  00:01       102000       102000"}},
        LineCase{"weight of a damaged ride keeps to its columns",
                 "Weight",
                 {WithBody(Ride("12/01/92", 1.7e38, 255, 255), -32768, 255, 1)},
                 {"12/01/92  Trek                 170000  25:25    -32768           255"}},
        LineCase{"mileage of a damaged ride keeps to its columns",
                 "Mileage",
                 {Ride("12/01/92", 1.7e38, 0, 1)},
                 {"12/01/92  Trek                 170000  00:01  17000000000000"}},
        LineCase{"hours of a damaged ride keep to their columns",
                 "Hours",
                 {Ride("12/01/92", 1.7e38, 255, 255)},
                 {"12/01/92  Trek                 170000  25:25       259:15"}},
        // In kilometres and day first: the stored miles x 1.609344, rounded as
        // the miles are; totals and speeds from the unrounded kilometres.
        LineCase{"mileage in km day first",
                 "Mileage",
                 {Ride("12/01/92", 10, 1, 0), Ride("12/02/92", 12.5, 0, 45), Ride("12/03/92", 7.25, 0, 30),
                  Ride("12/04/92", 700, 30, 0)},
                 {"01/12/92  Trek                  16.09  01:00           16.09",
                  "02/12/92  Trek                  20.12  00:45           36.21",
                  "03/12/92  Trek                  11.67  00:30           47.88",
                  "04/12/92  Trek                 1126.5  30:00         1174.42"},
                 kKmDmy},
        LineCase{"hours in km day first",
                 "Hours",
                 {Ride("12/01/92", 15, 1, 30), Ride("12/02/92", 9, 0, 45)},
                 {"01/12/92  Trek                  24.14  01:30         1:30",
                  "02/12/92  Trek                  14.48  00:45         2:15"},
                 kKmDmy},
        LineCase{"speed in km day first",
                 "Speed",
                 {Ride("12/01/92", 10, 0, 0), Ride("12/02/92", 20, 1, 20), Ride("12/03/92", 10, 0, 0)},
                 {"01/12/92  Trek                  16.09  00:00        0.000        0.000",
                  "02/12/92  Trek                  32.19  01:20       24.140       36.210",
                  "03/12/92  Trek                  16.09  00:00        0.000       48.280"},
                 kKmDmy},
        LineCase{"weight in km day first",
                 "Weight",
                 {WithBody(Ride("12/01/92", 10, 1, 0), 165, 60, 2)},
                 {"01/12/92  Bianchi               16.09  01:00       165            60"},
                 kKmDmy},
        // Each setting on its own.
        LineCase{"mileage in km month first",
                 "Mileage",
                 {Ride("12/01/92", 10, 1, 0)},
                 {"12/01/92  Trek                  16.09  01:00           16.09"},
                 {DistanceUnit::Km, DateOrder::Mdy}},
        LineCase{"mileage in miles day first",
                 "Mileage",
                 {Ride("12/01/92", 10, 1, 0)},
                 {"01/12/92  Trek                  10.00  01:00           10.00"},
                 {DistanceUnit::Miles, DateOrder::Dmy}}),
    [](const auto& testInfo) { return CaseName(testInfo.param.what); });

// Compares the raw job, so that line ends, the blank-filled second line and the closing form feed
// are checked without the helpers that split pages.
TEST_F(TextReportTest, MileagePaperJobByteForByte) {
  AddRide(Ride("12/01/92", 10, 1, 0));
  AddRide(Ride("12/02/92", 12.5, 0, 45));
  AllRides();
  RunReport("Mileage", 1, "Y");
  // Four heading lines come first: the title, a line of eleven blanks, an empty line and the
  // column heads.
  const std::string expected = kPaperTitle + kCrLf + std::string(11, ' ') + kCrLf + kCrLf + kMileagePaperHeading +
                               kCrLf + "       12/01/92  Trek                  10.00  01:00           10.00" + kCrLf +
                               "       12/02/92  Trek                  12.50  00:45           22.50" + kCrLf +
                               kFormFeed;
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].bytes, expected);
  // The job must also have been closed, not just filled with the right bytes.
  EXPECT_TRUE(printer.jobs[0].ended);
}

TEST_F(TextReportTest, AllReportLinesOnScreenAndPaper) {
  RideValues values = WithBody(Ride("12/01/92", 20, 1, 20), 165, 60, 1);
  values.weather = 2;  // "Rainy" must never show
  AddRide(values);
  RideValues second = Ride("12/02/92", 5.5, 0, 30);
  // Every choice of the second ride takes entry 2 of its list, so its names all differ from those
  // of the first ride, and a name taken from the wrong ride would show.
  second.bike = 4;
  second.startLoc = 2;
  second.finishLoc = 2;
  second.route = 2;
  second.user1 = 2;
  second.user2 = 2;
  AddRide(second);

  // Each ride has three lines here, followed by a blank one. The speeds come from the rides: 20
  // miles in 1:20 is 15.00, and 5.5 miles in 0:30 is 11.00.
  const std::vector<std::string> lines = {
      "12/01/92 Trek                 Home                 to Lake                ",
      "20.00  miles in 1  hrs 20 min 15.00  mph  165 Weight  60 Pulse",
      "River Road              Solo                    Flat                    ",
      "12/02/92 Dahon                Office               to Park                ",
      "5.50   miles in 0  hrs 30 min 11.00  mph    0 Weight   0 Pulse",
      "Hill Loop               Club                    Windy                   ",
  };

  AllRides();
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("All"); }));
  // FindOnRow gives 0 for text that is not on the row.
  EXPECT_NE(FindOnRow(24, " [press ESC to skip display]"), 0);
  // This report has no column heads on screen, so the first ride starts on row 2 and the second,
  // after its blank line, on row 6.
  EXPECT_EQ(TextAt(3, 2, 74), lines[0]);
  EXPECT_EQ(TextAt(3, 3, 62), lines[1]);
  EXPECT_EQ(TextAt(3, 4, 72), lines[2]);
  EXPECT_EQ(Trimmed(TextAt(2, 5, 78)), "");
  EXPECT_EQ(TextAt(3, 6, 74), lines[3]);
  EXPECT_EQ(TextAt(3, 8, 72), lines[5]);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row).find("Rainy"), std::string::npos);

  AllRides();
  RunReport("All", 1, "Y");
  // On paper a ride's first line is set in by three blanks and its other two by twelve, whereas on
  // screen all three start in column 3.
  const std::string twelve(12, ' ');
  const std::string expected = kPaperTitle + kCrLf + std::string(11, ' ') + kCrLf + kCrLf + "   " + lines[0] + kCrLf +
                               twelve + lines[1] + kCrLf + twelve + lines[2] + kCrLf + kCrLf + "   " + lines[3] +
                               kCrLf + twelve + lines[4] + kCrLf + twelve + lines[5] + kCrLf + kCrLf + kFormFeed;
  EXPECT_EQ(printer.OnlyJob(), expected);
  EXPECT_EQ(printer.OnlyJob().find("Rainy"), std::string::npos);
}

// The column heads and the paper's date in each setting: kilometres stand
// right-aligned where the miles stood, the total names kilometres.
TEST_F(TextReportTest, HeadingsAndReportDateInEachSetting) {
  AddRide(Ride("12/01/92", 10, 1, 0));
  const struct {
    DisplaySettings settings;
    const char* kind;
    std::string screen, paperDate;
  } cases[] = {
      {{}, "Mileage", kMileageScreenHeading, "Saturday December 19, 1992"},
      {kKmDmy, "Mileage", "       Date     Bicycle Ridden          Km  Time      Total Kilometres",
       "Saturday 19 December 1992"},
      {kKmDmy, "Hours", "       Date     Bicycle Ridden          Km  Time      Total Time",
       "Saturday 19 December 1992"},
      {{DistanceUnit::Km, DateOrder::Mdy},
       "Speed",
       "       Date     Bicycle Ridden          Km  Time      Ride Speed  Avg. Speed",
       "Saturday December 19, 1992"},
      {{DistanceUnit::Miles, DateOrder::Dmy},
       "Weight",
       "       Date     Bicycle Ridden       Miles  Time       Weight         Pulse",
       "Saturday 19 December 1992"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.screen);
    displaySettings = k.settings;
    AllRides();
    ASSERT_TRUE(StopsForInput([&] { ShowTextReport(k.kind); }));
    EXPECT_EQ(Trimmed(TextAt(2, 2, 78)), k.screen);
    // The printer keeps its jobs between the rounds of the loop, so the last round's job is
    // removed before OnlyJob is used again.
    printer.jobs.clear();
    AllRides();
    RunReport(k.kind, 1, "Y");
    const auto pages = PaperPages(printer.OnlyJob());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "           Velomar V2.2 - Report Date " + k.paperDate);
    // Every kind's paper heading is its screen heading moved two blanks to the right.
    EXPECT_EQ(pages[0][3], "  " + k.screen);
  }
}

// A ride's line is as long in kilometres as in miles, in every kind: nothing
// after the distance moves. (Only the Mileage report's last column head,
// Total Kilometres, is longer, with nothing after it.)
TEST_F(TextReportTest, LinesAreAsWideInKilometresAsInMiles) {
  AddRide(WithBody(Ride("12/01/92", 20, 1, 20), 165, 60, 1));
  AddRide(WithBody(Ride("12/02/92", 5.5, 0, 30), 0, 0, 4));
  // Prints with the settings in force at the time of the call, so displaySettings has to be set
  // before each use.
  auto paperLines = [&](const char* kind) {
    printer.jobs.clear();
    AllRides();
    RunReport(kind, 1, "Y");
    return PaperLines(printer.OnlyJob());
  };
  for (const char* kind : {"Mileage", "Hours", "Speed", "Weight", "All"}) {
    SCOPED_TRACE(kind);
    displaySettings = {};
    const std::vector<std::string> miles = paperLines(kind);
    displaySettings = kKmDmy;
    const std::vector<std::string> km = paperLines(kind);
    ASSERT_EQ(km.size(), miles.size());
    // Starts after the title line, whose length changes with the date order: "December 19, 1992"
    // has a comma that "19 December 1992" lacks.
    for (size_t i = 1; i < km.size(); ++i) {
      if (km[i].find("Total Kilometres") != std::string::npos) continue;
      EXPECT_EQ(km[i].size(), miles[i].size()) << km[i] << "\n" << miles[i];
    }
    // Equal widths would prove nothing if the setting had no effect, so the two printouts must
    // differ somewhere.
    EXPECT_NE(km, miles);
  }
}

TEST_F(TextReportTest, AllReportInKilometresAndDayFirst) {
  displaySettings = kKmDmy;
  AddRide(WithBody(Ride("12/01/92", 20, 1, 20), 165, 60, 1));
  AddRide(Ride("12/02/92", 5.5, 0, 30));
  AllRides();
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("All"); }));
  EXPECT_EQ(TextAt(3, 2, 74), "01/12/92 Trek                 Home                 to Lake                ");
  // 20 miles are 32.19 km, and over 1:20 that makes 24.14 km/h. "km in" is followed by three more
  // blanks than "miles in", which keeps the hours and all that follows in their columns.
  EXPECT_EQ(TextAt(3, 3, 62), "32.19  km in    1  hrs 20 min 24.14  km/h 165 Weight  60 Pulse");
  EXPECT_EQ(TextAt(3, 7, 62), "8.85   km in    0  hrs 30 min 17.70  km/h   0 Weight   0 Pulse");
}

// ---- screen pages ----------------------------------------------------------------

TEST_F(TextReportTest, ScreenPageLayout) {
  AddRides(3);
  AllRides();
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); }));
  // Row 2 holds the heads inside a frame that runs from row 1 to row 22, which leaves rows 3 to 21
  // for nineteen rides.
  EXPECT_EQ(TextAt(2, 2, 67), kMileageScreenHeading);
  EXPECT_NE(FindOnRow(24, "Velomar V2.2 [ESC to skip display]"), 0);
  // Colours are the PC text attributes: 15 is white, 4 red and 1 blue.
  EXPECT_EQ(ForeAt(40, 24), 15);
  EXPECT_EQ(BackAt(40, 24), 4);
  EXPECT_EQ(ForeAt(10, 3), 15);
  EXPECT_EQ(BackAt(10, 3), 1);
  // 0xC9 and 0xBC are the top left and bottom right corners of the double-line frame in the PC
  // character set.
  EXPECT_EQ(CellAt(1, 1).ch, 0xC9);
  EXPECT_EQ(CellAt(80, 22).ch, 0xBC);
}

// Where each screen page starts: the ride on its first line, or none.
struct PagingCase {
  const char* what;
  int marked;
  int unmarkedAfter;
  std::vector<std::string> firstRowOfPage;  // trimmed text of row 3 on each page ("" = heading only)
};

void PrintTo(const PagingCase& c, std::ostream* os) {
  *os << c.marked << " marked, " << c.unmarkedAfter
      << " unmarked after them: " << Counted(c.firstRowOfPage.size(), "page");
}

class ScreenPagingTest : public TextReportTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ScreenPagingTest, PagesOfNineteenRides) {
  const PagingCase& c = GetParam();
  AddRides(c.marked);
  RideValues other;
  other.bike = 2;
  AddRides(c.unmarkedAfter, other);
  const int pages = static_cast<int>(c.firstRowOfPage.size());
  // Each page is reached by a fresh run with one Space for every page before it.
  for (int page = 0; page < pages; ++page) {
    FirstBikeOnly();
    for (int k = 0; k < page; ++k) console.Key(KeySpace);
    ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); })) << c.what;
    EXPECT_EQ(TextAt(2, 2, 67), kMileageScreenHeading) << c.what << " page " << page + 1;
    // Thirteen characters are the five blanks and the eight of the date. An empty row stays empty,
    // which is what a page with only its heading expects.
    EXPECT_EQ(Trimmed(ScreenRow(3)).substr(0, 13), c.firstRowOfPage[static_cast<size_t>(page)])
        << c.what << " page " << page + 1;
    // The rows below the page's last ride are empty.
    const int rows = std::max(0, std::min(19, c.marked - 19 * page));
    // With 20 marked rides, rows is 19 on the first page and 1 on the second. When 19 marked rides
    // are followed by unmarked ones, the second page has 0 and no ride row to look at.
    if (rows > 0) {
      EXPECT_NE(Trimmed(ScreenRow(2 + rows)), "") << c.what;
    }
    for (int row = 3 + rows; row <= 21; ++row) EXPECT_EQ(Trimmed(TextAt(2, row, 78)), "") << c.what << " row " << row;
  }
  // One more key after the last page: the print question.
  FirstBikeOnly();
  for (int k = 0; k < pages; ++k) console.Key(KeySpace);
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); }));
  EXPECT_NE(FindOnRow(13, " Do you wish to print this report "), 0) << c.what;
}

// A full page followed by unmarked rides brings up one more page with just the heading, while
// nineteen rides with nothing after them end on the first page.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenPagingTest,
                         ::testing::Values(PagingCase{"one ride", 1, 0, {"     12/01/92"}},
                                           PagingCase{"nineteen rides", 19, 0, {"     12/01/92"}},
                                           PagingCase{"twenty rides", 20, 0, {"     12/01/92", "     12/20/92"}},
                                           PagingCase{"nineteen marked, then unmarked", 19, 3, {"     12/01/92", ""}}),
                         [](const auto& testInfo) { return CaseName(testInfo.param.what); });

TEST_F(TextReportTest, RunningTotalsGoOnAcrossScreenPages) {
  // AddRides gives each ride its own day from 12/01/92 on, with 10 miles in one hour by default,
  // so the twentieth brings the total to 200.00.
  AddRides(20);
  AllRides();
  console.Key(KeySpace);
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); }));
  EXPECT_EQ(Trimmed(ScreenRow(3)), "     12/20/92  Trek                  10.00  01:00          200.00");
}

TEST_F(TextReportTest, AllReportShowsFiveRidesAPage) {
  AddRides(6);
  AllRides();
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("All"); }));
  // A ride takes four rows from row 2 on, so the fifth starts on row 18 and its blank line is row
  // 21, the last one above the frame.
  EXPECT_EQ(TextAt(3, 18, 8), "12/05/92");
  EXPECT_EQ(Trimmed(TextAt(2, 21, 78)), "");
  EXPECT_EQ(CellAt(1, 22).ch, 0xC8);
  AllRides();
  console.Key(KeySpace);
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("All"); }));
  EXPECT_EQ(TextAt(3, 2, 8), "12/06/92");
  EXPECT_EQ(Trimmed(TextAt(2, 6, 78)), "");
}

TEST_F(TextReportTest, EscSkipsTheRestOfTheDisplayButNotOfThePrintout) {
  AddRides(60);
  AllRides();
  // A single Esc on the first page leads straight to the print question, although 60 rides would
  // fill four screen pages.
  console.Key(KeyEsc);
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); }));
  EXPECT_NE(FindOnRow(13, " Do you wish to print this report "), 0) << ScreenDump();

  AllRides();
  console.Key(KeyEsc);
  console.Type("Y");
  ShowTextReport("Mileage");
  const auto pages = PaperPages(printer.OnlyJob());
  ASSERT_EQ(pages.size(), 2u);
  // The printout still has all 60 rides: 47 on the first page and 13 on the second, below its four
  // heading lines.
  EXPECT_EQ(pages[1].size(), 4u + 13u);
}

// ---- paper pages -----------------------------------------------------------------

struct PaperCase {
  const char* kind;
  int marked;
  int unmarkedAfter;
  // A 0 stands for a page that has its headings and form feed but no ride.
  std::vector<size_t> ridesPerPage;
};

// The rides on each printed page, one after another: "47_47_6".
std::string PageCounts(const PaperCase& c, const char* between) {
  std::string counts;
  for (size_t rides : c.ridesPerPage) counts += (counts.empty() ? "" : between) + std::to_string(rides);
  return counts;
}

void PrintTo(const PaperCase& c, std::ostream* os) {
  *os << "the " << c.kind << " report of " << c.marked << " marked, " << c.unmarkedAfter
      << " unmarked after them: rides per page " << PageCounts(c, ", ");
}

class PaperPagingTest : public TextReportTest, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperPagingTest, PagesWithHeadingsAndFormFeeds) {
  const PaperCase& c = GetParam();
  // The kind is a plain character pointer, so it is made a string to compare the text and not the
  // address.
  const bool all = std::string(c.kind) == "All";
  AddRides(c.marked);
  RideValues other;
  other.bike = 2;
  AddRides(c.unmarkedAfter, other);
  FirstBikeOnly();
  // Esc at the first page: the printout still covers the whole range.
  console.Key(KeyEsc);
  console.Type("Y");
  ShowTextReport(c.kind);

  ASSERT_EQ(printer.jobs.size(), 1u);
  const auto pages = PaperPages(printer.OnlyJob());
  ASSERT_EQ(pages.size(), c.ridesPerPage.size());
  // The All report has no column heads, and its rides take four lines each. A full page is 51
  // lines either way: 4 + 47, or 3 + 4 x 12.
  const size_t headingLines = all ? 3 : 4;
  const size_t linesPerRide = all ? 4 : 1;
  for (size_t p = 0; p < pages.size(); ++p) {
    // Guards the fixed indexes below, up to the column heads.
    ASSERT_GE(pages[p].size(), headingLines);
    EXPECT_EQ(pages[p][0], kPaperTitle);
    EXPECT_EQ(pages[p][1], std::string(11, ' '));
    EXPECT_EQ(pages[p][2], "");
    if (!all) {
      // Every kind other than All is held to the Mileage heads, so a case of another kind would
      // need its own heading here.
      EXPECT_EQ(pages[p][3], kMileagePaperHeading);
    }
    EXPECT_EQ(pages[p].size(), headingLines + linesPerRide * c.ridesPerPage[p]) << "page " << p + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PaperPagingTest,
                         ::testing::Values(PaperCase{"Mileage", 100, 0, {47, 47, 6}}, PaperCase{"Mileage", 47, 0, {47}},
                                           PaperCase{"Mileage", 47, 5, {47, 0}}, PaperCase{"All", 13, 0, {12, 1}},
                                           PaperCase{"All", 12, 2, {12, 0}}),
                         [](const auto& testInfo) {
                           // These cases carry no description, so the name is built from their
                           // values, as in Mileage_100Marked_0After_PagesOf47_47_6. Two cases with
                           // the same values would clash.
                           const PaperCase& c = testInfo.param;
                           return std::string(c.kind) + "_" + std::to_string(c.marked) + "Marked_" +
                                  std::to_string(c.unmarkedAfter) + "After_PagesOf" + PageCounts(c, "_");
                         });

TEST_F(TextReportTest, PaperTotalsMatchTheScreen) {
  // 12.34 has no exact binary form; the sums must still come out to the cent.
  RideValues values;
  values.miles = 12.34;
  AddRides(100, values);
  AllRides();
  // Five keys pass five pages of nineteen, 95 rides, so the sixth page holds the last five on rows
  // 3 to 7.
  for (int k = 0; k < 5; ++k) console.Key(KeySpace);
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); }));
  // Takes off the five blanks of the screen so that the line can be compared below with the seven
  // of the paper.
  const std::string lastOnScreen = Trimmed(ScreenRow(7)).substr(5);
  EXPECT_NE(lastOnScreen.find("1234.00"), std::string::npos) << lastOnScreen;

  AllRides();
  RunReport("Mileage", 6, "Y");
  const auto pages = PaperPages(printer.OnlyJob());
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2].back(), "       " + lastOnScreen);
}

// ---- the range -------------------------------------------------------------------

struct RangeCase {
  const char* what;
  // The keys that pick a ride from the list. Both picks begin at the first ride, so one KeyDown
  // means the second ride, and the end pick does not go on from the start pick.
  std::vector<KeyCode> startPick;  // empty: no restriction
  std::vector<KeyCode> endPick;
  std::vector<std::string> dates;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << "start " << (c.startPick.empty() ? "open" : KeyNames(c.startPick)) << ", end "
      << (c.endPick.empty() ? "open" : KeyNames(c.endPick)) << ": " << Counted(c.dates.size(), "ride") << " printed";
}

class RangeTest : public TextReportTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, PrintsTheRidesOfTheRange) {
  const RangeCase& c = GetParam();
  AddRides(5);
  console.Type("N");
  // All seven choices are left open, the bike included, so that only the range limits the rides.
  for (int i = 0; i < 7; ++i) console.Key(KeyEsc);
  // The question for the start comes before the one for the end. N leaves a side open, and Y
  // brings up the list for the pick.
  for (const auto* pick : {&c.startPick, &c.endPick}) {
    if (pick->empty()) {
      console.Type("N");
    } else {
      console.Type("Y");
      for (KeyCode k : *pick) console.Key(k);
    }
  }
  RunReport("Mileage", 1, "Y");
  const auto pages = PaperPages(printer.OnlyJob());
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> dates;
  // Skips the four heading lines and takes the eight characters of the date after the seven
  // blanks.
  for (size_t i = 4; i < pages[0].size(); ++i) dates.push_back(pages[0][i].substr(7, 8));
  EXPECT_EQ(dates, c.dates) << c.what;
}

// When the end lies before the start, a walk forward from the start does not meet it, so the third
// ride and all after it are printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTest,
    ::testing::Values(RangeCase{"whole chain", {}, {}, {"12/01/92", "12/02/92", "12/03/92", "12/04/92", "12/05/92"}},
                      RangeCase{"second to fourth",
                                {KeyDown, KeyEnter},
                                {KeyDown, KeyDown, KeyDown, KeyEnter},
                                {"12/02/92", "12/03/92", "12/04/92"}},
                      RangeCase{"one ride", {KeyDown, KeyDown, KeyEnter}, {KeyDown, KeyDown, KeyEnter}, {"12/03/92"}},
                      RangeCase{"end before start runs to the end of the chain",
                                {KeyDown, KeyDown, KeyEnter},
                                {KeyDown, KeyEnter},
                                {"12/03/92", "12/04/92", "12/05/92"}}),
    [](const auto& testInfo) { return CaseName(testInfo.param.what); });

// ---- questions, notices and failures -----------------------------------------------

TEST_F(TextReportTest, NoMarkedRideShowsTheNoticeAndNoReport) {
  AddRides(3);
  console.Type("N");
  console.Keys({KeyDown, KeyDown, KeyEnter});  // a bike no ride was on
  for (int i = 0; i < 6; ++i) console.Key(KeyEsc);
  console.Type("NN");
  ASSERT_TRUE(StopsForInput([] { ShowTextReport("Mileage"); }));
  EXPECT_EQ(TextAt(24, 13, 30), " No Rides Match the Criteria  ");
  EXPECT_EQ(ForeAt(24, 13), 4);
  EXPECT_EQ(BackAt(24, 13), 7);
  EXPECT_EQ(CellAt(23, 12).ch, 0xC9);
  // The column heads must not have been drawn behind the notice.
  EXPECT_EQ(FindOnRow(2, "Date"), 0);

  console.Type("N");
  console.Keys({KeyDown, KeyDown, KeyEnter});
  for (int i = 0; i < 6; ++i) console.Key(KeyEsc);
  console.Type("NN");
  console.Key(KeySpace);  // acknowledges the notice
  ShowTextReport("Mileage");
  // One key closes the notice and the report returns at once, without a print question.
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(TextReportTest, NoAnswerPrintsNothing) {
  AddRides(2);
  // Esc and Enter count as no, just like N.
  for (const char* answer : {"N", "\x1b", "\r"}) {
    AllRides();
    RunReport("Hours", 1, answer);
  }
  EXPECT_TRUE(printer.jobs.empty());
  // The printer's state is not even asked for until the answer is yes.
  EXPECT_EQ(printer.readyChecks, 0);
}

TEST_F(TextReportTest, PrinterOffShowsTheNoticeAndSendsNothing) {
  AddRides(2);
  printer.ready = false;
  for (const char* kind : {"Mileage", "All"}) {
    AllRides();
    // The Space passes the one screen page, and the Y after it leads to the notice, since the
    // printer is checked only then.
    console.Key(KeySpace);
    console.Type("Y");
    ASSERT_TRUE(StopsForInput([&] { ShowTextReport(kind); }));
    EXPECT_EQ(TextAt(14, 14, 43), " Please turn on your printer and try again ") << kind;
    EXPECT_EQ(ForeAt(14, 14), 4);
    EXPECT_EQ(BackAt(14, 14), 7);
    AllRides();
    console.Key(KeySpace);
    console.Type("Y");
    // The same run again with one more key, which closes the notice and ends the report without
    // another try.
    console.Key(KeySpace);
    ShowTextReport(kind);
    EXPECT_EQ(console.Pending(), 0u);
  }
  EXPECT_TRUE(printer.jobs.empty());
}

// Notes what the screen showed when the job began.
class WatchingPrinter : public CapturePrinter {
 public:
  std::string row13;
  void BeginJob(const std::string& title) override {
    // The row is read before the base class starts the job, so it shows what was on screen at that
    // moment. The base call then keeps the normal capture going.
    row13 = RowText(13);
    CapturePrinter::BeginJob(title);
  }
};

TEST_F(TextReportTest, PleaseWaitBoxWhilePrinting) {
  WatchingPrinter watching;
  // Puts the watching printer in place of the fixture's own. It is declared after the printer it
  // points to and so is destroyed before it.
  PrinterScope scope(&watching);
  AddRides(2);
  AllRides();
  RunReport("Speed", 1, "Y");
  EXPECT_NE(watching.row13.find("Please Wait - Printing Report"), std::string::npos) << watching.row13;
  ASSERT_EQ(watching.jobs.size(), 1u);
  EXPECT_EQ(watching.jobs[0].title, "Velomar Speed Report");
}

TEST_F(TextReportTest, PrinterFailureMidwayIsARunTimeError) {
  AddRides(100);
  // A ride's line takes about 70 bytes, so the failure comes on the first page, after the headings
  // and some of the rides.
  printer.failAfterBytes = 2000;
  AllRides();
  console.Key(KeyEsc);
  console.Type("Y");
  EXPECT_THROW(ShowTextReport("Mileage"), RunTimeError);
  ASSERT_EQ(printer.jobs.size(), 1u);
  // The error leaves the report before the job is closed, so the job that was begun stays open.
  EXPECT_FALSE(printer.jobs[0].ended);
}

TEST_F(TextReportTest, PrintTextReportAloneStreamsOneJob) {
  AddRides(30);
  // Sets by hand the marks and the range that the selection would otherwise provide, since
  // PrintTextReport is called directly and no keys are queued.
  for (RideRecord* ride : rides) ride->reportMark = 1;
  // The last ride is unmarked and also lies beyond reportTo, so 29 of the 30 rides are printed.
  rides[29]->reportMark = 0;
  reportFrom = firstRide;
  reportTo = rides[28];
  PrintTextReport("Weight");
  const auto pages = PaperPages(printer.OnlyJob());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 4u + 29u);
  EXPECT_EQ(pages[0][3], "         Date     Bicycle Ridden       Miles  Time       Weight         Pulse");
}

}  // namespace

}  // namespace velomar
