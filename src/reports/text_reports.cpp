// The text reports: the selected rides line by line with running totals,
// page by page on the screen and then, if wanted, on the printer. Lines are
// built and sent one at a time; nothing is kept per ride.
#include "reports/text_reports.h"

#include <string>

#include "base/dates.h"
#include "base/real6.h"
#include "base/units.h"
#include "core/app.h"
#include "core/lists.h"
#include "core/rides.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "reports/report_selection.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

enum class Kind { Mileage, Hours, Speed, Weight, All };

struct KindInfo {
  const char* name;
  Kind kind;
  const char* screenHeading;
  const char* paperHeading;
  // In kilometres: the distance column's head, right-aligned where "Miles" stood.
  const char* kmScreenHeading;
  const char* kmPaperHeading;
};

const KindInfo kKinds[] = {
    {"Mileage", Kind::Mileage, "       Date     Bicycle Ridden       Miles  Time      Total Mileage",
     "         Date     Bicycle Ridden       Miles  Time      Total Mileage",
     "       Date     Bicycle Ridden          Km  Time      Total Kilometres",
     "         Date     Bicycle Ridden          Km  Time      Total Kilometres"},
    {"Hours", Kind::Hours, "       Date     Bicycle Ridden       Miles  Time      Total Time",
     "         Date     Bicycle Ridden       Miles  Time      Total Time",
     "       Date     Bicycle Ridden          Km  Time      Total Time",
     "         Date     Bicycle Ridden          Km  Time      Total Time"},
    {"Speed", Kind::Speed, "       Date     Bicycle Ridden       Miles  Time      Ride Speed  Avg. Speed",
     "         Date     Bicycle Ridden       Miles  Time      Ride Speed  Avg. Speed",
     "       Date     Bicycle Ridden          Km  Time      Ride Speed  Avg. Speed",
     "         Date     Bicycle Ridden          Km  Time      Ride Speed  Avg. Speed"},
    {"Weight", Kind::Weight, "       Date     Bicycle Ridden       Miles  Time       Weight         Pulse",
     "         Date     Bicycle Ridden       Miles  Time       Weight         Pulse",
     "       Date     Bicycle Ridden          Km  Time       Weight         Pulse",
     "         Date     Bicycle Ridden          Km  Time       Weight         Pulse"},
    {"All", Kind::All, "", "", "", ""},
};

const char* ScreenHeading(const KindInfo& info) { return UnitText(info.screenHeading, info.kmScreenHeading); }
const char* PaperHeading(const KindInfo& info) { return UnitText(info.paperHeading, info.kmPaperHeading); }

const KindInfo* FindKind(const std::string& name) {
  for (const KindInfo& info : kKinds) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

// Screen pages end once the line count passes 19, paper pages once it passes 50.
constexpr int kScreenPageEnd = 19;
constexpr int kPaperPageEnd = 50;

const char* const kPaperTitle = "           Velomar V2.2 - Report Date ";
const char* const kCrLf = "\r\n";
const char* const kPageEnd = "\f\r\n";

// The running values of one pass over the range. The distances are summed in
// double precision so long series of two-decimal distances do not drift.
struct RunningValues {
  double totalDistance = 0;  // in the unit shown
  long totalMinutes = 0;
  double averageSpeed = 0;
};

// The ride's distance in the unit shown: miles, or kilometres.
double Distance(const RideRecord& ride) { return ShownDistance(Real6ToDouble(ride.miles)); }

double RideSpeed(const RideRecord& ride) {
  if (ride.hours + ride.minutes == 0) return 0;
  return Distance(ride) / (ride.hours + ride.minutes / 60.0);
}

const std::string& ItemText(ListKind kind, int item) { return ListOf(kind).Item(item); }

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// Date, bicycle, distance and time: the 46 characters every kind but All starts with.
std::string RideFront(const RideRecord& ride) {
  std::string line = DayNumberToText(ride.rideDate, RideDateFormat());
  line += "  ";
  line += LeftAlign(ItemText(Bike, ride.bike), 20);
  line += " ";
  line += RightAlign(RealToText(Distance(ride), 2), 6);
  line += "  ";
  line += RightAlign(IntToText(ride.hours), 2, '0');
  line += ":";
  line += RightAlign(IntToText(ride.minutes), 2, '0');
  line += "  ";
  return line;
}

// The whole line of a marked ride; the running values move on by this ride.
std::string RideLine(Kind kind, const RideRecord& ride, RunningValues& values) {
  std::string line = RideFront(ride);
  values.totalDistance += Distance(ride);
  values.totalMinutes += ride.hours * 60L + ride.minutes;
  // A ride without a time adds its distance but leaves the average where it was.
  if (values.totalMinutes > 0)
    values.averageSpeed = values.totalDistance / (static_cast<double>(values.totalMinutes) / 60.0);

  switch (kind) {
    case Kind::Mileage: line += RightAlign(RealToText(values.totalDistance, 2), 14); break;
    case Kind::Hours:
      line += RightAlign(IntToText(values.totalMinutes / 60), 8);
      line += ":";
      line += RightAlign(IntToText(values.totalMinutes % 60), 2, '0');
      break;
    case Kind::Speed:
      line += Blanks(5);
      line += RightAlign(RealToText(RideSpeed(ride), 3), 6);
      line += Blanks(7);
      line += RightAlign(RealToText(values.averageSpeed, 3), 6);
      break;
    case Kind::Weight:
      line += RightAlign(IntToText(ride.weight), 8);
      line += Blanks(6);
      line += RightAlign(IntToText(ride.pulse), 8);
      break;
    case Kind::All: break;
  }
  return line;
}

// The three text lines of a ride in the All report.
std::string AllLine(int number, const RideRecord& ride) {
  std::string line;
  switch (number) {
    case 1:
      line = DayNumberToText(ride.rideDate, RideDateFormat());
      line += " ";
      line += LeftAlign(ItemText(Bike, ride.bike), 20);
      line += " ";
      line += LeftAlign(ItemText(Start, ride.startLoc), 20);
      line += " to ";
      line += LeftAlign(ItemText(Finish, ride.finishLoc), 20);
      break;
    case 2:
      // The kilometre words are as long as the miles ones: Weight and Pulse keep their columns.
      line = LeftAlign(RealToText(Distance(ride), 2), 6);
      line += UnitText(" miles in ", " km in    ");
      line += LeftAlign(IntToText(ride.hours), 2);
      line += " hrs ";
      line += LeftAlign(IntToText(ride.minutes), 2);
      line += " min ";
      line += LeftAlign(RealToText(RideSpeed(ride), 2), 6);
      line += UnitText(" mph ", " km/h");
      line += RightAlign(IntToText(ride.weight), 4);
      line += " Weight";
      line += RightAlign(IntToText(ride.pulse), 4);
      line += " Pulse";
      break;
    default:
      line = LeftAlign(ItemText(Route, ride.route), 20);
      line += Blanks(4);
      line += LeftAlign(ItemText(User1, ride.user1), 20);
      line += Blanks(4);
      line += LeftAlign(ItemText(User2, ride.user2), 20);
      line += Blanks(4);
      break;
  }
  return line;
}

// Every pass over the range starts here.
void StartWalk() { currentRide = reportFrom; }

// Moves the walk past the ride just handled, marked or not. True when that
// ride ended the range: it was reportTo, or the chain ends after it. An end
// ride chosen before the start ride is never met, so the walk runs to the end.
bool StepWalk() {
  const bool done = currentRide == reportTo || currentRide->nextRide == nullptr;
  currentRide = currentRide->nextRide;
  return done;
}

bool AnyRideMarked() {
  if (reportFrom == nullptr) return false;
  StartWalk();
  bool done = false;
  while (!done) {
    if (currentRide->reportMark == 1) return true;
    done = StepWalk();
  }
  return false;
}

void ShowPageFrames(const char* footer) {
  FillFrame(1, 23, 80, 25, kWhite, kRed, kDoubleFrame);
  PutCentred(24, kWhite, kRed, footer);
  FillFrame(1, 1, 80, 22, kWhite, kBlue, kDoubleFrame);
}

void ShowReportPages(const KindInfo& info) {
  RunningValues values;
  StartWalk();
  bool done = false;
  KeyCode lastKey = 0;
  do {
    ShowPageFrames("Velomar V2.2 [ESC to skip display]");
    int lineCount = 1;
    PutText(2, 2, kWhite, kBlue, ScreenHeading(info));
    do {
      if (currentRide->reportMark == 1) {
        ++lineCount;
        const std::string line = RideLine(info.kind, *currentRide, values);
        PutText(2, lineCount + 1, kWhite, kBlue, line.size() < 76 ? Blanks(5) + line : line);
      }
      done = StepWalk();
    } while (!done && lineCount <= kScreenPageEnd);
    lastKey = GetEvent();
  } while (lastKey != KeyEsc && !done);
}

void ShowAllPages() {
  StartWalk();
  bool done = false;
  KeyCode lastKey = 0;
  do {
    ShowPageFrames(" [press ESC to skip display]");
    int lineCount = 0;
    do {
      if (currentRide->reportMark == 1) {
        for (int number = 1; number <= 3; ++number) {
          ++lineCount;
          PutText(3, lineCount + 1, kWhite, kBlue, AllLine(number, *currentRide));
        }
        ++lineCount;
        PutText(3, lineCount + 1, kWhite, kBlue, " ");
      }
      done = StepWalk();
    } while (!done && lineCount <= kScreenPageEnd);
    lastKey = GetEvent();
  } while (lastKey != KeyEsc && !done);
}

// Shows the print question; true when the report is to be printed and the
// printer can take it.
bool ConfirmPrinting(Kind kind) {
  ShowStandardScreen();
  sharedAnswer = false;
  AskYesNo(25, 13, " Do you wish to print this report ", kDoubleFrame, sharedAnswer);
  if (!sharedAnswer) return false;
  if (!PrinterReady()) {
    if (kind == Kind::All) ShowStandardScreen();
    ShowNotice(13, 13, kRed, kLightGrey, kDoubleFrame, " Please turn on your printer and try again ");
    return false;
  }
  FillFrame(15, 10, 65, 16, kWhite, kRed, kDoubleFrame);
  PutCentred(13, kWhite, kRed, "Please Wait - Printing Report");
  UpdateScreen();
  return true;
}

void PrintLine(Printer& printer, const std::string& text) {
  printer.Write(text);
  printer.Write(kCrLf);
}

void PrintPageHeading(Printer& printer, const KindInfo& info) {
  PrintLine(printer, kPaperTitle + TodayInWords());
  PrintLine(printer, Blanks(11));
  PrintLine(printer, "");
  if (info.kind != Kind::All) PrintLine(printer, PaperHeading(info));
}

void PrintPages(Printer& printer, const KindInfo& info) {
  RunningValues values;
  StartWalk();
  bool done = false;
  do {
    PrintPageHeading(printer, info);
    int lineCount = info.kind == Kind::All ? 3 : 4;
    do {
      if (currentRide->reportMark == 1) {
        if (info.kind == Kind::All) {
          lineCount += 4;
          PrintLine(printer, Blanks(3) + AllLine(1, *currentRide));
          PrintLine(printer, Blanks(12) + AllLine(2, *currentRide));
          PrintLine(printer, Blanks(12) + AllLine(3, *currentRide));
          PrintLine(printer, "");
        } else {
          ++lineCount;
          const std::string line = RideLine(info.kind, *currentRide, values);
          PrintLine(printer, (line.size() < 76 ? Blanks(7) : Blanks(2)) + line);
        }
      }
      done = StepWalk();
    } while (!done && lineCount <= kPaperPageEnd);
    printer.Write(kPageEnd);
  } while (!done);
}

}  // namespace

void PrintTextReport(const std::string& kind) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr || reportFrom == nullptr) return;
  Printer& printer = ThePrinter();
  // The job is named after the menu pick, which reads Kilometres in km.
  const char* name = info->kind == Kind::Mileage ? UnitText(info->name, "Kilometres") : info->name;
  printer.BeginJob(std::string("Velomar ") + name + " Report");
  PrintPages(printer, *info);
  printer.EndJob();
}

void ShowTextReport(const std::string& kind) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr) return;

  SelectReportRides();
  if (!AnyRideMarked()) {
    ShowStandardScreen();
    ShowNotice(23, 12, kRed, kLightGrey, kDoubleFrame, " No Rides Match the Criteria  ");
    return;
  }

  if (info->kind == Kind::All) {
    ShowAllPages();
  } else {
    ShowReportPages(*info);
  }
  if (ConfirmPrinting(info->kind)) PrintTextReport(kind);
}

}  // namespace velomar
